// The security layer's part of the engine's set-up: the decryption that the document's file record
// asks for, and the wiping of the security settings when a document closes, installed into the
// hooks of the document's records (document/zprecordhooks.h).
#pragma once

// Installs the hooks for the whole process (document/zprecordhooks.h); calling it again changes
// nothing.
void zpSecurityInstallHooks();
