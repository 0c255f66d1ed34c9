// Feeds arbitrary bytes to the notepad as a board file it reads back: the
// file is read and the board drawn. Whatever the input, reading never
// crashes, hangs or leaks; it ends with the board's strokes, each a data
// element, and drawing them (whole points only) never fails.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

#include "app/documents/ScratchLayer.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/graphics/CGContext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool home = [] {
        char name[] = "/tmp/pelindor-notepad-fuzz-XXXXXX";
        if (!::mkdtemp(name))
            return false;
        std::filesystem::create_directories(std::string(name) + "/Documents");
        DeviceHome::setPath(name);
        return true;
    }();
    if (!home)
        return 0;
    Ref<ScratchLayer> board = ScratchLayer::layerForBoard(0, nullptr);
    std::ofstream(ScratchLayer::boardPath(0), std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                                     static_cast<std::streamsize>(size));
    board->loadFromFile();
    std::size_t bytes = 0;
    for (const std::string& stroke : board->pointsToDraw())
        bytes += stroke.size();
    if (bytes > size * 4 + 64)  // base64 never decodes to more than the text
        __builtin_trap();
    board->setBounds(CGRectMake(0, 0, 64, 64));
    CGContextRef context = CGBitmapContextCreate(nullptr, 64, 64, 8, 256, nullptr, kCGImageAlphaPremultipliedFirst);
    board->drawInContext(context);
    CGContextRelease(context);
    return 0;
}
