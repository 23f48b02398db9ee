// Internal to the screen folder: the cell loops shared by the screen and the canvas, and how
// the screen image of the installed adapter is found.
#pragma once

#include <cstdint>
#include <string_view>

// One row of cells is 160 bytes; a vertical text steps by one row.
constexpr int kRowBytes = 160;

// Writes text into a 4000-byte image from byte offset start, one cell per character, downwards
// for direction "V" or "v", else to the right along the linear layout. Cells that would fall
// outside the image are dropped. Returns the offset of the cell after the last character.
int ImageWriteText(std::uint8_t* image, char direction, std::string_view text, int start, std::uint8_t attr);
// Rows y1..y2, columns x1..x2 of an image: ImageFill sets character and attribute, ImagePaint
// only the attribute. Cells outside the image are dropped.
void ImageFill(std::uint8_t* image, int x1, int y1, int x2, int y2, std::uint8_t ch, std::uint8_t attr);
void ImagePaint(std::uint8_t* image, int x1, int y1, int x2, int y2, std::uint8_t attr);

// True when the video mode byte says monochrome text (mode 7); read afresh on every call.
bool MonoMode();
// The screen image of the installed adapter: segment 0xB000 in mode 7, else 0xB800.
std::uint8_t* ScreenImage(bool mono);
// Polls the colour adapter's status port until the vertical retrace bit reads 1. A retrace
// already under way counts.
void WaitForRetrace();
// The image for one direct write: on the colour adapter after one retrace wait, so that the
// write does not show as snow; on the monochrome adapter at once.
std::uint8_t* ScreenImageForWrite();
