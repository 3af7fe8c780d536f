/*
 * Menus without content: ServerMenu returns false, so no server is chosen.
 */
#include "text/text_menus.h"

bool ServerMenu(Session &session) { return false; }
void BrowseWaitLoop(Session &session) {}
