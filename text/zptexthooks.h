// The text layer's part of the engine's set-up: what it reads of an opened document (named styles,
// the editor structure's stamp, default tabs), frees when it closes, finishes of a page's text
// visuals once its contents are read and frees with a page, installed into the hooks of the
// document's records (document/zprecordhooks.h); what the display list asks of its galleys and
// characters and the stored galleys the content reader meets (content/zptextvisualhooks.h).
#pragma once

// Installs the hooks for the whole process; calling it again changes nothing.
void zpTextInstallHooks();
