// The editing layer's part of the engine's set-up: it installs its selection object and undo
// stack into the hooks through which the document and the layers below record
// (document/zpdocundo.h), and the rebuild of a text box's frame into the text layer's
// (text/zptlgalley_geometry.h).
#pragma once

// Installs the hooks for the whole process; calling it again changes nothing.
void zpEditInstallHooks();
