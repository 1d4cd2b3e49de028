#include "macros/dvkdehyphen.h"

int dehyphenJoin(Runway* /*runway*/, const ichar* /*lastWord*/, const ichar* /*nextText*/) { return 0; }
