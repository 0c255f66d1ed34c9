// BaseMatrix<T, N>, a matrix of N dimensions whose elements are of type T
// (map-tile images are BaseMatrix<uint32_t, 1> of four-byte pixels).
#pragma once

#include <cstring>

#include "qlx/core/BaseMatrixCommon.h"

template <class T, uint8_t N>
class BaseMatrix : public BaseMatrixCommon {
public:
    BaseMatrix() : BaseMatrixCommon(N) {}

    // The sizes, outermost first.
    bool setDimensions(const uint32_t (&sizes)[N]) { return BaseMatrixCommon::setDimensions(sizes, sizeof(T)); }
    // Null until dimensions are set.
    T* elements() { return reinterpret_cast<T*>(data()); }

    double elementAtOffset(uint32_t offset) const override
    {
        T element;
        std::memcpy(&element, data() + offset, sizeof element);
        return static_cast<double>(element);
    }
};
