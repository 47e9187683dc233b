#include "document/FileStructure.h"

TabFile Document;
