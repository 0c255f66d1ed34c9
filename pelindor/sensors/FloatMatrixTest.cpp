#include "pelindor/sensors/FloatMatrix.h"

#include <gtest/gtest.h>

#include "platform/testing/CapturingDiagnostics.h"

namespace {

TEST(FloatMatrixTest, ProductsOfRowMajorMatrices)
{
    const float a[2 * 3] = {1, 2, 3, 4, 5, 6};
    const float b[3 * 2] = {7, 8, 9, 10, 11, 12};
    float product[2 * 2];
    FloatMatrix::multiply(a, b, product, 2, 3, 2);
    const float expected[] = {58, 64, 139, 154};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(product[i], expected[i]) << i;

    // a · aᵀ
    FloatMatrix::multiplyTransposed(a, a, product, 2, 3, 2);
    const float gram[] = {14, 32, 32, 77};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(product[i], gram[i]) << i;

    const float v[] = {3, 4, 12};
    EXPECT_EQ(FloatMatrix::norm(v, 3), 13);
}

TEST(FloatMatrixTest, InvertsAnUnsymmetricMatrix)
{
    // Unsymmetric, with a zero in the first pivot place, so a transposed or
    // unpivoted result would show.
    const float matrix[9] = {0, 2, 1, 3, 1, 0, 1, 4, 5};
    float work[9];
    FloatMatrix::copy(matrix, work, 3, 3);
    float inverse[9];
    ASSERT_TRUE(FloatMatrix::invertMatrix(work, 3, inverse));
    float product[9];
    FloatMatrix::multiply(matrix, inverse, product, 3, 3, 3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(product[i * 3 + j], i == j ? 1 : 0, 1e-6) << i << "," << j;
    }
}

TEST(FloatMatrixTest, ASingularMatrixLeavesTheOutputAsItWas)
{
    CapturingDiagnostics diagnostics;
    struct Case {
        const char* name;
        float matrix[9];
        int size;
    };
    const Case cases[] = {
        {"zero", {}, 3},
        {"two equal rows", {1, 2, 3, 1, 2, 3, 0, 1, 1}, 3},
        {"too large", {1, 0, 0, 0, 1, 0, 0, 0, 1}, FloatMatrix::kLargestInverse + 1},
    };
    for (const Case& c : cases) {
        diagnostics.clear();
        float work[9];
        FloatMatrix::copy(c.matrix, work, 3, 3);
        float out[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
        EXPECT_FALSE(FloatMatrix::invertMatrix(work, c.size, out)) << c.name;
        for (float value : out)
            EXPECT_EQ(value, 7) << c.name;
        EXPECT_FALSE(diagnostics.text(Diagnostics::Level::error, "pelindor.sensors").empty()) << c.name;
    }
    EXPECT_NE(diagnostics.text().find("invert a matrix of size"), std::string::npos) << diagnostics.text();
}

TEST(FloatMatrixTest, ASingularMatrixNamesTheFailingFactorisation)
{
    CapturingDiagnostics diagnostics;
    float zero[9] = {};
    float out[9];
    EXPECT_FALSE(FloatMatrix::invertMatrix(zero, 3, out));
    EXPECT_EQ(diagnostics.text(Diagnostics::Level::error, "pelindor.sensors"), "sgetrf failed with error code 1\n");
}

}  // namespace
