// Text video: the 4,000-byte cell image, the BIOS data and video services, the adapter ports.
#pragma once

#include <cstdint>

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenBytes = kScreenColumns * kScreenRows * 2;

constexpr std::uint16_t kColorSegment = 0xB800;
constexpr std::uint16_t kMonoSegment = 0xB000;

// The text video memory at segment 0xB800 (colour) or 0xB000 (monochrome): the first
// kScreenBytes bytes are the screen image (character byte, attribute byte, 160 bytes a row).
std::uint8_t* VideoMemory(std::uint16_t segment);

std::uint8_t BiosVideoMode();        // byte at 0040:0049: 3 colour text, 7 monochrome text
std::uint16_t BiosEquipmentWord();   // INT 11h; bits 4-5: 10 colour 80x25, 11 monochrome
// INT 10h function 1: cursor start and end scan lines; bit 5 of start hides the cursor.
void BiosSetCursorType(std::uint8_t startLine, std::uint8_t endLine);
void BiosGetCursorType(std::uint8_t& startLine, std::uint8_t& endLine);
// INT 10h functions 2 and 3 on page 0; row and column are 0-based.
void BiosSetCursorPos(std::uint8_t row, std::uint8_t column);
void BiosGetCursorPos(std::uint8_t& row, std::uint8_t& column);

// Adapter ports: 0x3DA status (bit 3 set during the 60 Hz vertical retrace; reading it lets
// machine time pass up to the next retrace), 0x3D8 mode control (bit 3 enables the display).
std::uint8_t PortIn(std::uint16_t port);
void PortOut(std::uint16_t port, std::uint8_t value);
