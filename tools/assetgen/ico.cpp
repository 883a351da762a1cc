#include "ico.h"

#include <stdexcept>

#include "core/imaging.h"

namespace quillmar::assetgen {

namespace {

void put16(std::string& out, unsigned value) {
    out.push_back(char(value & 0xff));
    out.push_back(char((value >> 8) & 0xff));
}

void put32(std::string& out, unsigned value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

}  // namespace

std::string ico_file(const std::vector<QImage>& pictures) {
    constexpr unsigned HEADER = 6;
    constexpr unsigned ENTRY = 16;
    std::vector<std::string> streams;
    for (const QImage& picture : pictures) {
        if (picture.width() != picture.height() || picture.width() < 1 || picture.width() > 256)
            throw std::invalid_argument("icon pictures must be square, 1 to 256 px");
        streams.push_back(imaging::encode_png(picture.convertToFormat(QImage::Format_ARGB32)));
    }
    std::string out;
    put16(out, 0);  // reserved
    put16(out, 1);  // 1 = icon (2 would be a cursor)
    put16(out, unsigned(pictures.size()));
    unsigned offset = HEADER + ENTRY * unsigned(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const unsigned side = unsigned(pictures[i].width());
        out.push_back(char(side == 256 ? 0 : side));  // 0 stands for 256
        out.push_back(char(side == 256 ? 0 : side));
        out.push_back(0);  // no palette
        out.push_back(0);  // reserved
        put16(out, 1);     // colour planes
        put16(out, 32);    // bits per pixel
        put32(out, unsigned(streams[i].size()));
        put32(out, offset);
        offset += unsigned(streams[i].size());
    }
    for (const std::string& stream : streams)
        out += stream;
    return out;
}

}  // namespace quillmar::assetgen
