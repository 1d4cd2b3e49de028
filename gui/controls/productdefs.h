// The product configuration: installed data that names, among other things, the typed attributes
// that pages, marked areas and text galleys carry.
#pragma once

struct EZXml;

// The Attributes section of the product configuration (its children are the kinds of attributes:
// "PageAttributes", "AreaAttributes", "GalleyAttributes"), read at the first call and kept until
// the process ends; NULL with the core error when the file cannot be read.
EZXml* GetProductDefinitions();
