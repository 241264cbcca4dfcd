/*
 * Gathers libcurl's global, easy, multi, share and list functions in one table of pointers, which
 * the module entry macro receives, so that callers can work through the table.
 */
#include "toolkit/modules/CurlService.h"

namespace {

// Values are matched by position, so keep to the member order of CurlService. The setopt and
// getinfo functions are variadic and need variadic pointer types there.
const CurlService table = {{QuillModuleInterfaceVersion, "http"},
                           curl_global_init,
                           curl_version_info,
                           curl_easy_init,
                           curl_easy_cleanup,
                           curl_easy_setopt,
                           curl_easy_getinfo,
                           curl_easy_strerror,
                           curl_multi_init,
                           curl_multi_cleanup,
                           curl_multi_setopt,
                           curl_multi_add_handle,
                           curl_multi_remove_handle,
                           curl_multi_socket_action,
                           curl_multi_info_read,
                           curl_share_init,
                           curl_share_setopt,
                           curl_share_cleanup,
                           curl_slist_append,
                           curl_slist_free_all};

} // namespace

QUILL_MODULE_ENTRY(table)
