// Character visuals of a parsed page: the steps that complete them after interpretation.
#pragma once

struct ZPPage;

// Sets up each text visual's characters. 0 or an error code.
int zpPageSetupTextVisuals(ZPPage* page);
// Joins runs of text visuals that continue one another on one baseline. 0 or an error code.
int zpPageJoinTextRuns(ZPPage* page);
