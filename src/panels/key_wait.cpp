// The key wait that ends a dialog: typed-ahead keys thrown away, the canvas shown, the logo
// animated until a key comes, and the key read with its scan code when it is an extended one.
#include "machine/keyboard.h"
#include "panels/panels.h"
#include "screen/screen.h"

void ReadKeyIntoLastKey() {
    state.lastKey = ReadKey();
    if (state.lastKey == 0 && KeyPressed()) state.lastKey = ReadKey();
}

void WaitKey() {
    // Keys typed while the phase was busy must not answer this panel.
    while (KeyPressed()) state.lastKey = ReadKey();
    RestoreScreen(*state.screenBuf);
    AnimateLogoUntilKey();
    ReadKeyIntoLastKey();
}
