/*
 * Keeps a block of elements described by a table of sizes and strides, and builds equality,
 * hashing and text on the two. setDimensions fills both together or leaves both empty, so the
 * other methods can rely on table and block agreeing. Text is made by recursion over the
 * dimensions, stepping byte offsets by stride and asking the subclass to read an element.
 */
#include "qlx/core/BaseMatrixCommon.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <new>

#include "qlx/core/BaseString.h"

BaseMatrixCommon::BaseMatrixCommon(uint8_t dimensionCount)
    : dimensionCount_(dimensionCount), shape_(new uint32_t[1 + 2 * dimensionCount]())
{
}

BaseMatrixCommon::~BaseMatrixCommon() = default;

void BaseMatrixCommon::clearShape()
{
    std::fill(shape_.get(), shape_.get() + 1 + 2 * dimensionCount_, 0u);
}

bool BaseMatrixCommon::setDimensions(const uint32_t* sizes, uint32_t elementSize)
{
    data_.reset();
    clearShape();
    uint64_t product = elementSize;
    // Runs from the innermost dimension outwards, since each stride is the byte size of everything
    // inside it: 3 x 4 doubles give strides 8 and then 32, and a total of 96.
    for (int d = dimensionCount_ - 1; d >= 0; --d) {
        shape_[1 + dimensionCount_ + d] = static_cast<uint32_t>(product);
        shape_[1 + d] = sizes[d];
        product *= sizes[d];
        // Checked at each step, while both factors are still below 2^32, so the 64-bit product
        // cannot wrap.
        if (product > UINT32_MAX) {
            clearShape();
            return false;
        }
    }
    data_.reset(new (std::nothrow) uint8_t[product]);
    if (!data_) {
        clearShape();
        return false;
    }
    shape_[0] = static_cast<uint32_t>(product);
    std::memset(data_.get(), 90, product);
    return true;
}

bool BaseMatrixCommon::isEqual(const BaseObject* other) const
{
    const auto* matrix = static_cast<const BaseMatrixCommon*>(other);
    if (matrix->dimensionCount_ != dimensionCount_ || matrix->totalSize() != totalSize())
        return false;
    if (std::memcmp(matrix->shape_.get(), shape_.get(), (1 + 2 * dimensionCount_) * sizeof(uint32_t)) != 0)
        return false;
    return totalSize() == 0 || std::memcmp(matrix->data_.get(), data_.get(), totalSize()) == 0;
}

uint32_t BaseMatrixCommon::hash() const
{
    // hashBytes takes an int length, so bytes past INT_MAX do not reach the hash; isEqual still
    // compares them.
    auto dataLength = static_cast<int>(std::min<uint32_t>(totalSize(), INT_MAX));
    uint32_t dataHash = BaseString::hashBytes(reinterpret_cast<const char*>(data_.get()), dataLength);
    uint32_t shapeHash = BaseString::hashBytes(reinterpret_cast<const char*>(shape_.get() + 1),
                                               8 * dimensionCount_);
    return dataHash ^ shapeHash;
}

const char* BaseMatrixCommon::className() const
{
    return "BaseMatrix";
}

BaseString* BaseMatrixCommon::toString(uint32_t formatWord) const
{
    auto* text = new (0) BaseString();
    if (dimensionCount_) {
        uint32_t elementSize = stride(static_cast<uint8_t>(dimensionCount_ - 1));
        appendDimension(text, 0, 0, elementSize == 8 ? 15 : 7);
    }
    return describeHeader(this, formatWord, text, -1, nullptr);
}

void BaseMatrixCommon::appendDimension(BaseString* text, uint8_t depth, uint32_t offset, int precision) const
{
    if (depth >= dimensionCount_)
        return;
    text->appendBytes("{", 1);
    uint32_t count = dimensionSize(depth);
    bool innermost = depth + 1 == dimensionCount_;
    // The offset is this level's own copy, so a nested call does not move it. For 2 x 2 doubles
    // the outer level starts its rows at 0 and 16, and the inner one reads 0, 8 and then 16, 24.
    for (uint32_t i = 0; i < count; ++i, offset += stride(depth)) {
        if (!innermost) {
            appendDimension(text, static_cast<uint8_t>(depth + 1), offset, precision);
            continue;
        }
        // printf "%.*g" in the "C" locale, whatever the process locale.
        char element[64];
        auto written = std::to_chars(element, element + sizeof element, elementAtOffset(offset),
                                     std::chars_format::general, precision);
        if (written.ec == std::errc())
            text->appendBytes(element, static_cast<int>(written.ptr - element));
        text->appendBytes(", ", 2);
    }
    // Only a ", " this level wrote is taken back; an empty level stays "{}".
    if (count)
        text->removeLastCharacters(2);
    // The trailing separator is taken back by the level above, so only the outermost one remains
    // in the text.
    text->appendBytes("}, ", 3);
}
