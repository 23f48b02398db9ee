// A broken check of the machine's rules: told on standard error, and the process aborts.
#include "machine/check.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

void Put(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

// The line number in decimal, into a buffer of its own.
void PutNumber(int number) {
    char digits[16];
    char* at = digits + sizeof digits;
    *--at = '\0';
    unsigned value = number < 0 ? 0u : static_cast<unsigned>(number);
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && at > digits);
    Put(at);
}

}  // namespace

void MachineCheckFailed(const char* what, const char* file, int line) {
    Put("machine check failed: ");
    Put(what);
    Put(" (");
    Put(file);
    Put(":");
    PutNumber(line);
    Put(")\n");
    std::abort();
}
