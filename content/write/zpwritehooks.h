// The text writer's part of the engine's set-up: what the page writer of the content layer asks of
// it (content/zppagestream.h), installed once by zpdInit: the text visuals written as content
// operators, the page's lines put in display order and its decorations drawn as lines for the
// write, the marks of the galleys and of their stored forms written from the boxes, the fonts the
// resources name.
#pragma once

// Installs the hooks for the whole process; calling it again changes nothing.
void zpContentWriteInstallHooks();
