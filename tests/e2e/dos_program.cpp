// The bytes of the DOS hand-off program: 8086 code loaded at offset 0100h of its segment, with
// CS = DS = ES. Its two names sit right after a jump over them; the buffers lie past the image.
#include "dos_program.h"

#include <initializer_list>

namespace {

// Addresses in the program's segment.
constexpr std::uint16_t kHandoffName = 0x102;  // "1a.tmp", 0
constexpr std::uint16_t kCopyName = 0x109;     // "SEEN.TXT", 0
constexpr std::uint16_t kRecord = 0x400;       // the 54 bytes read
constexpr std::uint16_t kPath = 0x440;         // data directory + "\" + "SEEN.TXT" + 0: at most 62

std::uint8_t Low(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); }
std::uint8_t High(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }

}  // namespace

std::string HandoffCopyProgram(std::uint8_t returnCode) {
    std::string image;
    auto bytes = [&image](std::initializer_list<std::uint8_t> list) {
        for (std::uint8_t b : list) image += static_cast<char>(b);
    };
    // 0100  jmp short 0112                 over the two names
    bytes({0xEB, 0x10});
    // 0102  "1a.tmp", 0
    image += std::string("1a.tmp", 7);
    // 0109  "SEEN.TXT", 0
    image += std::string("SEEN.TXT", 9);
    // 0112  mov ax, 3D00h                  open, read only
    bytes({0xB8, 0x00, 0x3D});
    // 0115  mov dx, 0102h                  "1a.tmp"
    bytes({0xBA, Low(kHandoffName), High(kHandoffName)});
    // 0118  int 21h
    bytes({0xCD, 0x21});
    // 011A  jc 0181                        failed
    bytes({0x72, 0x65});
    // 011C  mov bx, ax                     the handle
    bytes({0x89, 0xC3});
    // 011E  mov ah, 3Fh                    read
    bytes({0xB4, 0x3F});
    // 0120  mov cx, 54                     one record
    bytes({0xB9, 54, 0x00});
    // 0123  mov dx, 0400h                  into the record buffer
    bytes({0xBA, Low(kRecord), High(kRecord)});
    // 0126  int 21h
    bytes({0xCD, 0x21});
    // 0128  jc 0181
    bytes({0x72, 0x57});
    // 012A  mov bp, ax                     bytes read, for the write
    bytes({0x89, 0xC5});
    // 012C  mov ah, 3Eh                    close (bx is still the handle)
    bytes({0xB4, 0x3E});
    // 012E  int 21h
    bytes({0xCD, 0x21});
    // 0130  jc 0181
    bytes({0x72, 0x4F});
    // 0132  cld                            string moves go upwards
    bytes({0xFC});
    // 0133  mov si, 0401h                  the directory's characters
    bytes({0xBE, Low(kRecord + 1), High(kRecord + 1)});
    // 0136  mov di, 0440h                  the path being built
    bytes({0xBF, Low(kPath), High(kPath)});
    // 0139  mov cl, [0400h]                the directory's length
    bytes({0x8A, 0x0E, Low(kRecord), High(kRecord)});
    // 013D  xor ch, ch
    bytes({0x30, 0xED});
    // 013F  cmp cl, 52
    bytes({0x80, 0xF9, 52});
    // 0142  ja 0181                        longer than the record allows
    bytes({0x77, 0x3D});
    // 0144  mov bx, cx                     keep the length
    bytes({0x89, 0xCB});
    // 0146  rep movsb                      copy the directory
    bytes({0xF3, 0xA4});
    // 0148  or bx, bx
    bytes({0x09, 0xDB});
    // 014A  jz 0156                        empty: the current directory, no "\"
    bytes({0x74, 0x0A});
    // 014C  cmp byte [bx+0400h], 5Ch       last character a "\"?
    bytes({0x80, 0xBF, Low(kRecord), High(kRecord), 0x5C});
    // 0151  je 0156
    bytes({0x74, 0x03});
    // 0153  mov al, 5Ch
    bytes({0xB0, 0x5C});
    // 0155  stosb                          add the "\"
    bytes({0xAA});
    // 0156  mov si, 0109h                  "SEEN.TXT", 0
    bytes({0xBE, Low(kCopyName), High(kCopyName)});
    // 0159  mov cx, 9
    bytes({0xB9, 0x09, 0x00});
    // 015C  rep movsb
    bytes({0xF3, 0xA4});
    // 015E  mov ah, 3Ch                    create
    bytes({0xB4, 0x3C});
    // 0160  xor cx, cx                     no attributes
    bytes({0x31, 0xC9});
    // 0162  mov dx, 0440h                  the path built
    bytes({0xBA, Low(kPath), High(kPath)});
    // 0165  int 21h
    bytes({0xCD, 0x21});
    // 0167  jc 0181
    bytes({0x72, 0x18});
    // 0169  mov bx, ax                     the handle
    bytes({0x89, 0xC3});
    // 016B  mov ah, 40h                    write
    bytes({0xB4, 0x40});
    // 016D  mov cx, bp                     the bytes read
    bytes({0x89, 0xE9});
    // 016F  mov dx, 0400h
    bytes({0xBA, Low(kRecord), High(kRecord)});
    // 0172  int 21h
    bytes({0xCD, 0x21});
    // 0174  jc 0181
    bytes({0x72, 0x0B});
    // 0176  mov ah, 3Eh                    close
    bytes({0xB4, 0x3E});
    // 0178  int 21h
    bytes({0xCD, 0x21});
    // 017A  jc 0181
    bytes({0x72, 0x05});
    // 017C  mov ax, 4C00h + returnCode     end with the chosen code
    bytes({0xB8, returnCode, 0x4C});
    // 017F  int 21h
    bytes({0xCD, 0x21});
    // 0181  mov ax, 4C00h + 200            a DOS call failed
    bytes({0xB8, kHandoffProgramFailed, 0x4C});
    // 0184  int 21h
    bytes({0xCD, 0x21});
    return image;
}

std::string TwoDrivesProgram() {
    std::string image;
    auto bytes = [&image](std::initializer_list<std::uint8_t> list) {
        for (std::uint8_t b : list) image += static_cast<char>(b);
    };
    constexpr std::uint16_t kNameA = 0x102;
    constexpr std::uint16_t kNameB = 0x10D;
    // 0100  jmp short 0118                 over the two names
    bytes({0xEB, 0x16});
    // 0102  "A:\ONE.TXT", 0
    image += std::string("A:\\ONE.TXT", 11);
    // 010D  "B:\TWO.TXT", 0
    image += std::string("B:\\TWO.TXT", 11);
    // 0118  mov dx, 0102h
    bytes({0xBA, Low(kNameA), High(kNameA)});
    // 011B  call 0129                      write the file named at dx
    bytes({0xE8, 0x0B, 0x00});
    // 011E  mov dx, 010Dh
    bytes({0xBA, Low(kNameB), High(kNameB)});
    // 0121  call 0129
    bytes({0xE8, 0x05, 0x00});
    // 0124  mov ax, 4C00h                  both written
    bytes({0xB8, 0x00, 0x4C});
    // 0127  int 21h
    bytes({0xCD, 0x21});
    // 0129  mov ah, 3Ch                    create
    bytes({0xB4, 0x3C});
    // 012B  xor cx, cx                     no attributes
    bytes({0x31, 0xC9});
    // 012D  int 21h
    bytes({0xCD, 0x21});
    // 012F  jc 0146
    bytes({0x72, 0x15});
    // 0131  mov bx, ax                     the handle
    bytes({0x89, 0xC3});
    // 0133  mov ah, 40h                    write
    bytes({0xB4, 0x40});
    // 0135  mov cx, kTwoDrivesFileBytes
    bytes({0xB9, Low(kTwoDrivesFileBytes), High(kTwoDrivesFileBytes)});
    // 0138  mov dx, 0100h                  from the program's start
    bytes({0xBA, 0x00, 0x01});
    // 013B  int 21h
    bytes({0xCD, 0x21});
    // 013D  jc 0146
    bytes({0x72, 0x07});
    // 013F  mov ah, 3Eh                    close
    bytes({0xB4, 0x3E});
    // 0141  int 21h
    bytes({0xCD, 0x21});
    // 0143  jc 0146
    bytes({0x72, 0x01});
    // 0145  ret
    bytes({0xC3});
    // 0146  mov ax, 4C00h + 200            a DOS call failed
    bytes({0xB8, kHandoffProgramFailed, 0x4C});
    // 0149  int 21h
    bytes({0xCD, 0x21});
    return image;
}

std::string XmsCheckProgram() {
    return std::string(
        "\xB8\x00\x43"  // 0100  mov ax, 4300h   is an XMS driver there?
        "\xCD\x2F"      // 0103  int 2Fh         AL = 80h when it is
        "\x3C\x80"      // 0105  cmp al, 80h
        "\xB0\x00"      // 0107  mov al, 0       (flags kept)
        "\x75\x02"      // 0109  jne 010D
        "\xB0\x01"      // 010B  mov al, 1
        "\xB4\x4C"      // 010D  mov ah, 4Ch     end with AL
        "\xCD\x21",     // 010F  int 21h
        17);
}
