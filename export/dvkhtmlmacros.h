// The HTML macros of export templates: HTTP_SAFE writes a link or attribute text into HTML output
// past the output map, escaped for HTML, and HTMLFONTFAMILY writes the CSS generic family of the
// font being written. Unbuffered.
#pragma once

struct Runway;

// HTMLFONTFAMILY, then HTTP_SAFE. 0 or the first failure.
int registerHtmlMacros(Runway* runway);
