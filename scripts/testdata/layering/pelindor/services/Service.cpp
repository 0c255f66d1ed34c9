#include "pelindor/navdocs/Document.h"
