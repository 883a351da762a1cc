#pragma once

#include <QImage>
#include <string>
#include <vector>

namespace quillmar::assetgen {

// An ICO file whose entries are PNG streams (allowed since Windows Vista), one per picture,
// smallest first. Pictures must be square, 1 to 256 pixels.
std::string ico_file(const std::vector<QImage>& pictures);

}  // namespace quillmar::assetgen
