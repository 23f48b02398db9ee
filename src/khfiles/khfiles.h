// The CONFIG.SYS FILES= fixer.
#pragma once

[[noreturn]] void RunKhfiles();
