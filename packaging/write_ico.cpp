// Writes the program's icon as a Windows .ico file: the picture of DrawAppIcon (the same one the
// Linux build shows) at 16, 24, 32, 48 and 64 pixels, each as a 32-bit image with its alpha.
//
//   write_ico FILE
//
// The Windows build runs it (the target zanbrel-windows-icon) and takes the file into the programs'
// resources.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/forms/app_icon.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFFu);
  Put16(out, value >> 16);
}

// One icon image: a BITMAPINFOHEADER (twice the height: the colours, then the transparency mask),
// rows bottom to top, blue-green-red-alpha, then an all-clear mask (the alpha decides).
Bytes Image(int size) {
  const std::vector<std::uint8_t> rgba = DrawAppIcon(size);
  Bytes out;
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(size));
  Put32(out, static_cast<std::uint32_t>(size * 2));
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  const int maskRow = ((size + 31) / 32) * 4;
  out.insert(out.end(), static_cast<std::size_t>(maskRow * size), 0);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_ico FILE\n", stderr);
    return 2;
  }
  const int sizes[] = {16, 24, 32, 48, 64};
  std::vector<Bytes> images;
  for (int size : sizes) images.push_back(Image(size));

  Bytes file;
  Put16(file, 0);
  Put16(file, 1);  // an icon
  Put16(file, static_cast<unsigned>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    file.push_back(static_cast<std::uint8_t>(sizes[i] == 256 ? 0 : sizes[i]));  // 0 stands for 256
    file.push_back(static_cast<std::uint8_t>(sizes[i] == 256 ? 0 : sizes[i]));
    file.push_back(0);
    file.push_back(0);
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, static_cast<std::uint32_t>(images[i].size()));
    Put32(file, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const Bytes& image : images) file.insert(file.end(), image.begin(), image.end());

  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
