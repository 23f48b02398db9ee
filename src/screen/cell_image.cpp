// The loops that write texts and rectangles into a 4000-byte cell image, whether it is the
// screen or a canvas. Positions follow the linear layout, so column 81 is column 1 of the next
// row; only what would land outside the image is dropped.
#include "screen/cells.h"

#include <algorithm>

#include "machine/video.h"
#include "screen/screen.h"

namespace {

// The first and one-past-last index k of a run start + k * step (k in 0..count-1) whose cell
// lies wholly inside the image, worked out once so that the loops run without checks.
struct Run {
    int first;
    int last;
};

Run ClipRun(int start, int step, int count) {
    count = std::max(count, 0);
    // Cell k is inside when 0 <= start + k * step <= kScreenBytes - 2.
    int first = start >= 0 ? 0 : (-start + step - 1) / step;
    int last = start > kScreenBytes - 2 ? 0 : (kScreenBytes - 2 - start) / step + 1;
    first = std::min(first, count);
    last = std::clamp(last, first, count);
    return {first, last};
}

}  // namespace

int ImageWriteText(std::uint8_t* image, char direction, std::string_view text, int start, std::uint8_t attr) {
    const int step = (direction == 'V' || direction == 'v') ? kRowBytes : 2;
    const int count = static_cast<int>(text.size());
    const Run run = ClipRun(start, step, count);
    int at = start + run.first * step;
    for (int k = run.first; k < run.last; ++k, at += step) {
        image[at] = static_cast<std::uint8_t>(text[k]);
        image[at + 1] = attr;
    }
    return start + count * step;
}

void ImageFill(std::uint8_t* image, int x1, int y1, int x2, int y2, std::uint8_t ch, std::uint8_t attr) {
    const int width = x2 - x1 + 1;
    for (int y = y1; y <= y2; ++y) {
        const int start = CellOffset(x1, y);
        const Run run = ClipRun(start, 2, width);
        int at = start + run.first * 2;
        for (int k = run.first; k < run.last; ++k, at += 2) {
            image[at] = ch;
            image[at + 1] = attr;
        }
    }
}

void ImagePaint(std::uint8_t* image, int x1, int y1, int x2, int y2, std::uint8_t attr) {
    const int width = x2 - x1 + 1;
    for (int y = y1; y <= y2; ++y) {
        const int start = CellOffset(x1, y);
        const Run run = ClipRun(start, 2, width);
        int at = start + run.first * 2 + 1;
        for (int k = run.first; k < run.last; ++k, at += 2) image[at] = attr;
    }
}
