/* Preloaded into sanitized test runs: libraries stay mapped until the process ends, so that
   LeakSanitizer can name the plugin a leak comes from (Qt unloads its plugins before the
   report, and their frames would be attributed to whatever library lies below them). */
#include <dlfcn.h>

int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
