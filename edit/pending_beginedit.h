// Stand-ins for steps of the text layout engine that the begin-edit build calls and that are not
// written yet; each reports "not available in this version".
#pragma once
