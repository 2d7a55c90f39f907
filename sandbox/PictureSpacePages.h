#pragma once
// The member's picture-space pages and what leads to them:
//   POST /member/loginByIm.do      the auto-login landing: the local login page's form (uid, token, time,
//                                  url, errurl). A token that matches the member's login hash sets the web
//                                  login cookie and sends the browser on to `url` (only an address of this
//                                  stand-in); anything else sends it to `errurl`'s home page without a cookie.
//   GET  /auction/publish/zvq_pic_list.htm, zvq_flash_list.htm, zvq_video_list.htm, /quillmate.htm
//                                  the picture, Flash, video and search-diagnosis pages; without the cookie
//                                  a 403 page. Their links speak the client's "zvq:" scheme in every form
//                                  the client must read: plain, in capitals with an encoded '=', without
//                                  '?', an address with a quote in it, and one link a script of the page
//                                  adds. A link leads to the same page on "localhost", a host outside the
//                                  marketplace's domain, whose "zvq:" links the client must not act on.
//   GET  /zvfscom/<path>           description templates: desc/utf8bom.html (UTF-8 with a byte-order mark)
//                                  and desc/gbk.html (code page 936) hold the same text, desc/picture.html
//                                  holds a picture's bytes; others are 404
//   GET  /pagepics/html.png, /pagepics/big.png
//                                  a "picture" that is an HTML page, and a PNG of 2 MiB
//   GET  /video/<id>.htm           a video's page

#include "sandbox/SandboxServer.h"

namespace zvsandbox {

void RegisterPictureSpacePages(SandboxServer& server);

}  // namespace zvsandbox
