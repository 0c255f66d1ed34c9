/*
 * Exercises the shared matrix code through small matrices of several element types: the computed
 * shape, refusal of oversized data, equality and hashing, and the nested text. Since new data has
 * a fixed fill byte, matrices of equal total size start with identical bytes, which lets the
 * equality test vary the shape alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseMatrix.h"
#include "qlx/core/BaseString.h"

namespace {

class BaseMatrixCommonTest : public ::testing::Test {
protected:
    // Open for the whole test, because the strings returned by toString are not released here.
    BaseAutoreleasePool pool;
};

// Starts from a non-empty string, so that a level removing more than its own separator would
// damage the x= and be noticed.
std::string nestedText(const BaseMatrixCommon& matrix, int precision)
{
    BaseString text("x=");
    matrix.appendDimension(&text, 0, 0, precision);
    return std::string(text.view());
}

TEST_F(BaseMatrixCommonTest, ShapeTableAndFill)
{
    BaseMatrix<double, 2> matrix;
    EXPECT_EQ(matrix.totalSize(), 0u);
    EXPECT_EQ(matrix.data(), nullptr);

    ASSERT_TRUE(matrix.setDimensions({3, 4}));
    EXPECT_EQ(matrix.dimensionCount(), 2);
    EXPECT_EQ(matrix.dimensionSize(0), 3u);
    EXPECT_EQ(matrix.dimensionSize(1), 4u);
    EXPECT_EQ(matrix.stride(0), 32u);
    EXPECT_EQ(matrix.stride(1), 8u);
    EXPECT_EQ(matrix.totalSize(), 96u);
    for (uint32_t i = 0; i < 96; ++i)
        ASSERT_EQ(matrix.data()[i], 90) << i;

    BaseMatrix<uint8_t, 3> cube;
    ASSERT_TRUE(cube.setDimensions({2, 3, 5}));
    // Counted from the inside: 1 byte per element, 5 per row, 3 * 5 = 15 per plane, 2 * 15 = 30 in
    // all.
    EXPECT_EQ(cube.stride(0), 15u);
    EXPECT_EQ(cube.stride(1), 5u);
    EXPECT_EQ(cube.stride(2), 1u);
    EXPECT_EQ(cube.totalSize(), 30u);

    // Setting the dimensions again replaces the data.
    ASSERT_TRUE(matrix.setDimensions({1, 2}));
    EXPECT_EQ(matrix.totalSize(), 16u);
}

TEST_F(BaseMatrixCommonTest, ASizeBeyond32BitsIsRefused)
{
    BaseMatrix<uint32_t, 2> image;
    // 65536 * 16384 * 4 is exactly 2^32, one more than the largest total that is accepted.
    EXPECT_FALSE(image.setDimensions({65536, 16384}));
    EXPECT_EQ(image.data(), nullptr);
    EXPECT_EQ(image.totalSize(), 0u);
    EXPECT_EQ(image.dimensionSize(0), 0u);
}

TEST_F(BaseMatrixCommonTest, EqualityNeedsTheSameBytesAndShape)
{
    BaseMatrix<double, 2> a, b, wide;
    ASSERT_TRUE(a.setDimensions({3, 4}));
    ASSERT_TRUE(b.setDimensions({3, 4}));
    // Also 12 doubles and 96 bytes, but with an outer stride of 48 instead of 32.
    ASSERT_TRUE(wide.setDimensions({2, 6}));
    ASSERT_EQ(std::memcmp(a.data(), wide.data(), 96), 0);
    EXPECT_TRUE(BaseObject::areEqual(&a, &b));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(BaseObject::areEqual(&a, &wide));
    EXPECT_NE(a.hash(), wide.hash());

    // Row 1, column 1, at byte 40; the shapes still match, so only the data comparison can tell
    // the two apart.
    b.elements()[5] = 1.0;
    EXPECT_FALSE(BaseObject::areEqual(&a, &b));
    EXPECT_TRUE(BaseObject::hasClassName(&a, "BaseMatrix"));
}

TEST_F(BaseMatrixCommonTest, NestedText)
{
    BaseMatrix<double, 2> square;
    ASSERT_TRUE(square.setDimensions({2, 2}));
    for (int i = 0; i < 4; ++i)
        square.elements()[i] = i + 1;
    EXPECT_EQ(nestedText(square, 15), "x={{1, 2}, {3, 4}}, ");

    BaseMatrix<float, 1> row;
    ASSERT_TRUE(row.setDimensions({3}));
    row.elements()[0] = 1.0f / 3;
    row.elements()[1] = -2.5e-8f;
    row.elements()[2] = 1e7f;
    // With 7 digits 1e7 turns scientific, because its exponent has reached the precision.
    EXPECT_EQ(nestedText(row, 7), "x={0.3333333, -2.5e-08, 1e+07}, ");

    BaseMatrix<uint32_t, 1> pixels;
    ASSERT_TRUE(pixels.setDimensions({2}));
    pixels.elements()[0] = 0xffffffff;
    pixels.elements()[1] = 7;
    // The argument counts bytes, so 4 is the second pixel.
    EXPECT_EQ(pixels.elementAtOffset(4), 7.0);
    EXPECT_EQ(nestedText(pixels, 7), "x={4.294967e+09, 7}, ");

    BaseMatrix<int16_t, 3> deep;
    ASSERT_TRUE(deep.setDimensions({2, 1, 2}));
    for (int i = 0; i < 4; ++i)
        deep.elements()[i] = static_cast<int16_t>(-i);
    EXPECT_EQ(nestedText(deep, 7), "x={{{0, -1}}, {{-2, -3}}}, ");

    // A dimension of size 0 has no elements and takes nothing back.
    BaseMatrix<double, 2> empty;
    // The outer size is kept while its stride becomes 0, so two empty rows are printed.
    ASSERT_TRUE(empty.setDimensions({2, 0}));
    EXPECT_EQ(nestedText(empty, 15), "x={{}, {}}, ");
}

TEST_F(BaseMatrixCommonTest, TextIsTheNestedListInEveryFormat)
{
    BaseMatrix<double, 2> square;
    ASSERT_TRUE(square.setDimensions({2, 2}));
    for (int i = 0; i < 4; ++i)
        square.elements()[i] = i + 1 + 1.0 / 3;
    BaseMatrix<float, 1> row;
    ASSERT_TRUE(row.setDimensions({2}));
    row.elements()[0] = 1.0f / 3;
    row.elements()[1] = 2;
    // Precision follows the element size: 15 digits for 8 bytes, else 7.
    for (uint32_t format : {BaseFormatDebug, BaseFormatJSON, BaseFormatQuotedPropertyList,
                            BaseFormatXMLPropertyList, BaseFormatRaw, 0x301u}) {
        EXPECT_EQ(std::string(square.toString(format)->view()),
                  "{{1.33333333333333, 2.33333333333333}, {3.33333333333333, 4.33333333333333}}, ")
            << format;
        EXPECT_EQ(std::string(row.toString(format)->view()), "{0.3333333, 2}, ") << format;
    }
    // The header line names the matrix class.
    EXPECT_EQ(std::string(row.toString(BaseFormatJSON | BaseFormatHeaderClassName)->view()),
              "// BaseMatrix \n{0.3333333, 2}, ");
    // The sizes are still 0, so the outer level is opened and closed with nothing in it.
    BaseMatrix<double, 2> unset;
    EXPECT_EQ(std::string(unset.toString(BaseFormatDebug)->view()), "{}, ");
}

}  // namespace
