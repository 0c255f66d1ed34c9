/*
 * Records, draws and stores the strokes of one board. A stroke in progress is kept twice: as a
 * path for drawing while the finger moves, and as packed bytes for keeping. commitPath moves the
 * bytes to the finished strokes and drops the path; from then on drawInContext decodes the stroke
 * from its bytes. Saving and loading pass the same bytes through a property list, so a change of
 * point format affects both drawing and existing files.
 */
#include "app/documents/ScratchLayer.h"

#include <cstdint>
#include <cstring>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIImage.h"
#include "qlx/storage/StoragePathsObjc.h"

namespace {

constexpr std::size_t kPointBytes = 8;

// Points are stored as little-endian floats whatever the machine.
void appendFloat(std::string& storage, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The lowest byte goes first: 1.0f has the bits 0x3F800000 and is stored as 00 00 80 3F.
    for (int shift = 0; shift < 32; shift += 8)
        storage.push_back(static_cast<char>((bits >> shift) & 0xff));
}

float readFloat(const std::string& storage, std::size_t offset)
{
    std::uint32_t bits = 0;
    // Reads from the highest byte down. The unsigned cast keeps bytes above 0x7F from being
    // sign-extended over the others. The caller makes sure that four bytes follow the offset.
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(storage[offset + static_cast<std::size_t>(i)]);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void appendPointTo(std::string& storage, CGPoint point)
{
    appendFloat(storage, static_cast<float>(point.x));
    appendFloat(storage, static_cast<float>(point.y));
}

}  // namespace

Ref<ScratchLayer> ScratchLayer::layerForBoard(int tag, UIView* owner) { return Ref<ScratchLayer>(new ScratchLayer(tag, owner)); }

ScratchLayer::ScratchLayer(int tag, UIView* owner) : tag_(tag), owner_(owner)
{
    pointsToDraw_.reserve(64);
    // A moving finger renews only the strip around its stroke, not the whole board.
    setKeepsDrawing(true);
}

ScratchLayer::~ScratchLayer() { resetPath(); }

std::string ScratchLayer::boardPath(int tag)
{
    // The folder's path and the board's name run together: board n lies
    // beside "Notepad", as "NotepadBoard_<n>.dat".
    Ref<NSString> folder = StoragePathsObjc::persistentFolderNamed(NSString::stringWithUTF8String("Notepad").get());
    // An empty path tells saving to do nothing and loading to leave the board empty.
    if (!folder)
        return {};
    return folder->text() + "Board_" + std::to_string(tag) + ".dat";
}

void ScratchLayer::createPath()
{
    // The layer owns its path, so the old one is released before the pointer is replaced.
    resetPath();
    currentPath_ = CGPathCreateMutable();
}

void ScratchLayer::resetPath()
{
    if (currentPath_)
        CGPathRelease(currentPath_);
    currentPath_ = nullptr;
}

void ScratchLayer::beginStroke(CGPoint point)
{
    currentStorage_.clear();
    currentStorage_.reserve(512);
    hasCurrentStorage_ = true;
    createPath();
    CGPathMoveToPoint(currentPath_, nullptr, point.x, point.y);
    // The same point goes to both the path and the bytes, or the finished stroke would differ from
    // the one seen while drawing.
    appendPointTo(currentStorage_, point);
}

void ScratchLayer::addPoint(CGPoint point)
{
    if (!hasCurrentStorage_ || !currentPath_)
        return;
    appendPointTo(currentStorage_, point);
    CGPathAddLineToPoint(currentPath_, nullptr, point.x, point.y);
    // Only the strip around the growing stroke is drawn again.
    setNeedsDisplayInRect(CGRectInset(CGPathGetPathBoundingBox(currentPath_), -kStrokeMarginX, -kStrokeMarginY));
}

void ScratchLayer::appendPoint(CGPoint point)
{
    // The path gets no segment for this point; it becomes visible when commitPath redraws the
    // board from the bytes.
    if (hasCurrentStorage_)
        appendPointTo(currentStorage_, point);
}

void ScratchLayer::dropStroke()
{
    currentStorage_.clear();
    hasCurrentStorage_ = false;
    resetPath();
    setNeedsDisplay();
}

void ScratchLayer::commitPath()
{
    if (hasCurrentStorage_)
        pointsToDraw_.push_back(std::move(currentStorage_));
    // A moved-from string has no guaranteed content, so it is cleared explicitly.
    currentStorage_.clear();
    hasCurrentStorage_ = false;
    resetPath();
    setNeedsDisplay();
}

void ScratchLayer::saveToFile()
{
    const std::string path = boardPath(tag_);
    if (path.empty())
        return;
    Ref<NSMutableArray> strokes = NSMutableArray::arrayWithCapacity(pointsToDraw_.size());
    for (const std::string& stroke : pointsToDraw_)
        strokes->addObject(NSData::dataWithBytes(stroke.data(), stroke.size()));
    Ref<NSData> document = NSPropertyListSerialization::dataWithPropertyList(strokes.get(), nullptr);
    // A board that cannot be written is simply not kept; the pilot's notes stay on screen.
    if (document)
        (void)document->writeToFile(path, 0644, nullptr);
}

void ScratchLayer::loadFromFile()
{
    pointsToDraw_.clear();
    const std::string path = boardPath(tag_);
    Ref<NSData> document = path.empty() ? nullptr : NSData::dataWithContentsOfFile(path, nullptr);
    Ref<NSObject> list = document ? NSPropertyListSerialization::propertyListWithData(document.get(), nullptr) : nullptr;
    // A failed read leaves the list null, and the cast then gives null too. A list of another type
    // is ignored, as are elements that are not data.
    if (auto* strokes = dynamic_cast<NSArray*>(list.get())) {
        for (std::size_t i = 0; i < strokes->count(); ++i) {
            Ref<NSObject> item = strokes->objectAtIndex(i);
            if (auto* stroke = dynamic_cast<NSData*>(item.get()))
                pointsToDraw_.emplace_back(static_cast<const char*>(stroke->bytes()), stroke->length());
        }
    }
    setNeedsDisplay();
}

void ScratchLayer::clearBoard()
{
    resetPath();
    pointsToDraw_.clear();
    // Saved at once, so the erased strokes do not return when the board is next loaded.
    saveToFile();
    setNeedsDisplay();
}

void ScratchLayer::drawInContext(CGContextRef context)
{
    CALayer::drawInContext(context);
    CGContextSetLineWidth(context, kLineWidth);
    CGContextSetLineCap(context, kCGLineCapRound);
    CGContextSetInterpolationQuality(context, kCGInterpolationNone);
    CGContextSetRGBStrokeColor(context, 1, 1, 1, 1);
    if (currentPath_) {
        // Stroking empties the context's current path, so this stroke is not drawn a second time
        // with the finished ones below.
        CGContextAddPath(context, currentPath_);
        CGContextStrokePath(context);
    }
    // The finished strokes are gathered in one temporary path and stroked together; it is released
    // at the end.
    CGMutablePathRef strokes = CGPathCreateMutable();
    for (const std::string& stroke : pointsToDraw_) {
        // Bytes past the last whole point are ignored.
        const std::size_t points = stroke.size() / kPointBytes;
        for (std::size_t i = 0; i < points; ++i) {
            // Point i starts at byte 8 * i, with y four bytes after x: point 2 is read from bytes
            // 16 and 20.
            const float x = readFloat(stroke, i * kPointBytes), y = readFloat(stroke, i * kPointBytes + 4);
            if (i == 0)
                CGPathMoveToPoint(strokes, nullptr, x, y);
            else
                CGPathAddLineToPoint(strokes, nullptr, x, y);
        }
    }
    CGContextAddPath(context, strokes);
    CGContextStrokePath(context);
    CGPathRelease(strokes);
}
