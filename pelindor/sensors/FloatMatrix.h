#pragma once

// Operations on small row-major matrices of 32-bit floats, sized by the
// caller, for the attitude filter. Nothing here allocates.
class FloatMatrix {
public:
    // The largest matrix invertMatrix takes (its work arrays live on the stack).
    static constexpr int kLargestInverse = 8;

    static void copy(const float* from, float* to, int rows, int columns);
    static void zero(float* matrix, int rows, int columns);
    // matrix[i][i] ← value for i from first to last (inclusive) of a square matrix.
    static void setDiagonal(float* matrix, int size, int first, int last, float value);
    // out ← a + b and out ← a − b (out may be a or b).
    static void add(const float* a, const float* b, float* out, int rows, int columns);
    static void subtract(const float* a, const float* b, float* out, int rows, int columns);
    // out (rows × columns) ← a (rows × inner) · b (inner × columns); out is neither a nor b.
    static void multiply(const float* a, const float* b, float* out, int rows, int inner, int columns);
    // out (rows × columns) ← a (rows × inner) · bᵀ, b being columns × inner; out is neither a nor b.
    static void multiplyTransposed(const float* a, const float* b, float* out, int rows, int inner, int columns);
    static float norm(const float* vector, int length);

    // out ← S⁻¹ for the size × size matrix S, by LU factorisation (LAPACK),
    // which overwrites S. On failure (a singular S, or a size beyond
    // kLargestInverse) it reports the error and leaves out unchanged.
    [[nodiscard]] static bool invertMatrix(float* matrix, int size, float* out);
};
