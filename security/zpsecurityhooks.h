// The security layer's part of the engine's set-up: its part of every document (made with the
// record, wiped when it closes), the decryption that the document's file record asks for and what
// the document's own steps ask of its settings, installed into the hooks of the document's records
// (document/zprecordhooks.h).
#pragma once

// Installs the hooks for the whole process (document/zprecordhooks.h); calling it again changes
// nothing.
void zpSecurityInstallHooks();
