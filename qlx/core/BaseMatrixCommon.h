// BaseMatrixCommon, an n-dimensional matrix of fixed-size elements in one byte
// block, in row-major order. A subclass (BaseMatrix<T, N>) fixes the element
// type and the dimension count and reads elements as doubles.
//
// The shape table holds the total size of the data in bytes, the size of each
// dimension (outermost first) and the byte stride of each dimension; the
// innermost stride is the element size.
#pragma once

#include <cstdint>
#include <memory>

#include "qlx/core/BaseObject.h"

class BaseString;

class BaseMatrixCommon : public BaseObject {
public:
    // No data, total size 0.
    explicit BaseMatrixCommon(uint8_t dimensionCount);
    ~BaseMatrixCommon() override;

    BaseMatrixCommon(const BaseMatrixCommon&) = delete;
    BaseMatrixCommon& operator=(const BaseMatrixCommon&) = delete;

    // Frees any data, computes the shape from one size per dimension, allocates
    // the data and fills every byte with 90. False, with no data and an empty
    // shape, when the total exceeds 32 bits or cannot be allocated.
    bool setDimensions(const uint32_t* sizes, uint32_t elementSize);

    uint8_t dimensionCount() const { return dimensionCount_; }
    uint32_t totalSize() const { return shape_[0]; }
    uint32_t dimensionSize(uint8_t dimension) const { return shape_[1 + dimension]; }
    uint32_t stride(uint8_t dimension) const { return shape_[1 + dimensionCount_ + dimension]; }
    // Null until dimensions are set.
    uint8_t* data() { return data_.get(); }
    const uint8_t* data() const { return data_.get(); }

    // The same dimension count, total size, data bytes, sizes and strides.
    bool isEqual(const BaseObject* other) const override;
    // The hash of the data XOR the hash of the sizes and strides.
    uint32_t hash() const override;
    const char* className() const override;
    // The nested text from appendDimension, the same in every format, after
    // the header line; elements of 8 bytes with 15 significant digits, others
    // with 7. A 2 x 2 matrix of 1, 2, 3, 4 gives "{{1, 2}, {3, 4}}, ".
    BaseString* toString(uint32_t formatWord) const override;

    // The element at a byte offset into the data, as a double.
    virtual double elementAtOffset(uint32_t offset) const = 0;

    // Appends one level of the nested text: "{", for each index either the next
    // level or the element (as printf "%.*g" with the precision in the "C"
    // locale, then ", "), then "}, " in place of the last ", ".
    // A 2 x 2 matrix of 1, 2, 3, 4 gives "{{1, 2}, {3, 4}}, ".
    void appendDimension(BaseString* text, uint8_t depth, uint32_t offset, int precision) const;

private:
    void clearShape();

    std::unique_ptr<uint8_t[]> data_;
    uint8_t dimensionCount_;
    std::unique_ptr<uint32_t[]> shape_;
};
