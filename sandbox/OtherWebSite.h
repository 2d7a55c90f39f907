#pragma once
// Another web site, under /website/ on the same port: descriptions of goods show its pictures, which the
// picture move copies into the picture space. Tests reach it by a host name of its own ("localhost"),
// which is not the marketplace's (network.ini names 127.0.0.1 as the marketplace's picture host):
//   /website/a.jpg, /website/b.png, /website/c.gif     a JPEG, a PNG and a GIF, each its own bytes
//   /website/a-copy.jpg                                the bytes of a.jpg under another address
//   /website/page.html                                 an HTML page
//   /website/图片.jpg                                  a JPEG under a path in UTF-8
//   /website/gbk/图片.jpg                              a JPEG only under the path in the code page GBK
//   /website/huge.jpg                                  a JPEG of 2 MiB (above the space's largest picture)
//   /website/endless.jpg                               a JPEG whose body never ends
//   /website/gen/<any>.jpg                             a JPEG of 20 KiB, its bytes made from the name
//   /website/liar.jpg                                  a JPEG that announces 4096 bytes and sends fewer
//   /website/tofile.jpg                                a redirect to a "file:///" address
// anything else below /website/ answers 404. GET and HEAD alike (HEAD with the length only).

#include "sandbox/SandboxServer.h"

#include <string>

namespace zvsandbox {

// The bytes /website/<name> serves ("a.jpg", "b.png", "c.gif", "utf8.jpg", "gbk.jpg", "huge.jpg").
std::string OtherWebSitePicture(const std::string& name);

void RegisterOtherWebSite(SandboxServer& server);

}  // namespace zvsandbox
