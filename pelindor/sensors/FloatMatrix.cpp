#include "pelindor/sensors/FloatMatrix.h"

#include <cmath>
#include <cstddef>

#include "platform/diagnostics/Diagnostics.h"

// LAPACK's single-precision LU factorisation and solve (Fortran calling
// convention; the hidden argument is the length of the character argument).
extern "C" {
void sgetrf_(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* info);
void sgetrs_(const char* trans, const int* n, const int* nrhs, const float* a, const int* lda, const int* ipiv,
             float* b, const int* ldb, int* info, std::size_t transLength);
}

namespace {

constexpr const char* kArea = "pelindor.sensors";

}  // namespace

void FloatMatrix::copy(const float* from, float* to, int rows, int columns)
{
    for (int i = 0; i < rows * columns; ++i)
        to[i] = from[i];
}

void FloatMatrix::zero(float* matrix, int rows, int columns)
{
    for (int i = 0; i < rows * columns; ++i)
        matrix[i] = 0;
}

void FloatMatrix::setDiagonal(float* matrix, int size, int first, int last, float value)
{
    for (int i = first; i <= last; ++i)
        matrix[i * size + i] = value;
}

void FloatMatrix::add(const float* a, const float* b, float* out, int rows, int columns)
{
    for (int i = 0; i < rows * columns; ++i)
        out[i] = a[i] + b[i];
}

void FloatMatrix::subtract(const float* a, const float* b, float* out, int rows, int columns)
{
    for (int i = 0; i < rows * columns; ++i)
        out[i] = a[i] - b[i];
}

void FloatMatrix::multiply(const float* a, const float* b, float* out, int rows, int inner, int columns)
{
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            float sum = 0;
            for (int k = 0; k < inner; ++k)
                sum += a[i * inner + k] * b[k * columns + j];
            out[i * columns + j] = sum;
        }
    }
}

void FloatMatrix::multiplyTransposed(const float* a, const float* b, float* out, int rows, int inner, int columns)
{
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            float sum = 0;
            for (int k = 0; k < inner; ++k)
                sum += a[i * inner + k] * b[j * inner + k];
            out[i * columns + j] = sum;
        }
    }
}

float FloatMatrix::norm(const float* vector, int length)
{
    float sum = 0;
    for (int i = 0; i < length; ++i)
        sum += vector[i] * vector[i];
    return std::sqrt(sum);
}

bool FloatMatrix::invertMatrix(float* matrix, int size, float* out)
{
    if (size < 1 || size > kLargestInverse) {
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "cannot invert a matrix of size %d", size);
        return false;
    }
    // LAPACK reads the rows as columns: it factorises Sᵀ, and the inverse of
    // Sᵀ read back row by row is S⁻¹, so no transposition is needed.
    int pivots[kLargestInverse];
    float identity[kLargestInverse * kLargestInverse] = {};
    for (int i = 0; i < size; ++i)
        identity[i * size + i] = 1;
    int info = 0;
    sgetrf_(&size, &size, matrix, &size, pivots, &info);
    if (info != 0) {
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "sgetrf failed with error code %d", info);
        return false;
    }
    const char noTranspose = 'N';
    sgetrs_(&noTranspose, &size, &size, matrix, &size, pivots, identity, &size, &info, 1);
    if (info != 0) {
        Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "sgetrs failed with error code %d", info);
        return false;
    }
    copy(identity, out, size, size);
    return true;
}
