#pragma once

#include <optional>
#include <string>
#include <string_view>

// A tile of the map grid: its level code and south-west corner, and the text
// that names it ("4_8.2500_46.7500"), from which its folder and stored paths
// follow. Tiles are aligned on multiples of their span from 0, 0.
class TileKey {
public:
    // The rectangle of a tile of codes 1 to 63 inside its parent at the next
    // coarser folder level, as fractions of the parent's edge (rows from the
    // top), so that any parent size scales it.
    struct ParentCut {
        std::string parentKey;
        double left, top, size;
    };

    // The key for a level code and corner; the longitude wrapped into [-180, 180).
    static std::string text(int code, double longitude, double latitude);
    // A key of exactly three pieces split at "_": an integer, then two finite
    // numbers (each read up to its first character that is not part of it).
    static std::optional<TileKey> parse(std::string_view text);
    // Edge in degrees of a tile of the level code.
    static double span(int code);

    int code() const { return code_; }
    double longitude() const { return longitude_; }
    double latitude() const { return latitude_; }
    const std::string& text() const { return text_; }
    // The folder: longitude and latitude truncated toward zero.
    int folderLongitude() const;
    int folderLatitude() const;
    // "L/B/key.extension" under a folder source.
    std::string folderPath(const char* extension) const;
    // "/L/B/key.extension" inside a package.
    std::string packagePath(const char* extension) const;
    // Where the tile lies in its parent; nothing for codes below 1 or above 63.
    std::optional<ParentCut> parentCut() const;

private:
    TileKey(std::string_view text, int code, double longitude, double latitude);

    std::string text_;
    int code_;
    double longitude_, latitude_;
};
