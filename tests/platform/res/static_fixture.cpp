// A static library whose only tie to its resources is the build rule: no
// symbol of the generated file is referenced from here or from the test.
#include "res/res.h"

const char *StaticFixtureString()
{
    return ResQueryString(NULLHANDLE, 7);
}
