#include "downloads.h"

#include <glib/gstdio.h>

#include <cstdio>
#include <string>

#include "download_target.h"

namespace quarvel::shell::platform {
namespace {

// The page's suggested name decides only the file's name; the folder is always ours. Returning
// TRUE tells the web engine the destination is decided (or the download cancelled).
gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) {
  const auto folder =
      download_folder(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), g_get_home_dir());
  if (!folder || g_mkdir_with_parents(folder->c_str(), 0755) != 0) {
    std::fprintf(stderr, "quarvel-desktop: download cancelled: no usable download folder\n");
    webkit_download_cancel(download);
    return TRUE;
  }
  const auto path = free_download_path(
      *folder, safe_download_name(suggested ? suggested : ""),
      [](const std::string& p) { return g_file_test(p.c_str(), G_FILE_TEST_EXISTS) != FALSE; });
  if (!path) {
    std::fprintf(stderr, "quarvel-desktop: download cancelled: no free name in %s\n",
                 folder->c_str());
    webkit_download_cancel(download);
    return TRUE;
  }
  // a file that appears under the same name meanwhile makes the download fail, never overwritten
  webkit_download_set_allow_overwrite(download, FALSE);
  gchar* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer) {
  if (error &&
      !g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
    std::fprintf(stderr, "quarvel-desktop: download failed: %s\n", error->message);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

void attach_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace quarvel::shell::platform
