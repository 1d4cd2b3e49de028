// The macro families that read the export's records (the output style and the output driver's
// state): registered on every run context's engine after the engine's own families, through the
// hook the export installs at the engine's set-up.
#pragma once

struct Runway;

// Registers the export's families on the run context's engine, in their fixed order; a family
// that cannot be registered is left out. 0, or DVK_ERR_INVALID_ARG without a run context.
int exportRegisterMacros(Runway* runway);
