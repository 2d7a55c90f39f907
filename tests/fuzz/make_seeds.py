#!/usr/bin/env python3
"""Writes the seed inputs of tests/fuzz/corpus/<target>/ (files named seed-*), from the test fixtures in
tests/data and from the small hand-made cases below. Run it again after a fixture or a harness's input
layout changes; it rewrites the seed-* files only, so the inputs that once found a fault (named
found-*) stay as they are.

    python3 tests/fuzz/make_seeds.py
"""
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent
DATA = ROOT.parent / "data"
CORPUS = ROOT / "corpus"
SEED_LIMIT = 32 * 1024

# The answer kinds of harness/FuzzZopAnswer.cpp, in its order, with the fixture folders of each.
ZOP_KINDS = [
    ("ParseServerTime", ["zanvel.time.get"]),
    ("ParseUser", ["zanvel.user.get"]),
    ("ParseProductByProps", ["zanvel.product.get"]),
    ("ParseProductById", ["zanvel.product.get"]),
    ("ParseDeliverySend", ["zanvel.delivery.send"]),
    ("ParseDeliveryCodSend", ["zanvel.delivery.cod.send"]),
    ("ParseTradeRateAdd", ["zanvel.traderate.list.add"]),
    ("ParseItemAdd", ["zanvel.item.vip.add"]),
    ("ParseItemUpdate", ["zanvel.item.vip.update"]),
    ("ParseItemVideoUpload", ["zanvel.item.video.upload"]),
    ("ParseItemVideoDelete", ["zanvel.item.video.delete"]),
    ("ParseItemImageJoint", ["zanvel.item.joint.img", "zanvel.item.joint.propimg"]),
    ("ParseItemImageUpload", ["zanvel.item.img.upload", "zanvel.item.propimg.upload"]),
    ("ParseItemImageDelete", ["zanvel.item.img.delete", "zanvel.item.propimg.delete"]),
    ("ParsePictureUpload", ["zanvel.picture.upload"]),
    ("ParsePictureDelete", ["zanvel.picture.delete"]),
    ("ParseServiceTimes", ["zanvel.vas.service.getServTimes"]),
    ("ParseNumberIds", ["zanvel.item.get"]),
    ("ParseItem", ["zanvel.item.get"]),
    ("ParseItemsDownload", ["zanvel.items.download"]),
    ("ParseItemsOnsale", ["zanvel.items.onsale.get"]),
    ("ParseItemsInventory", ["zanvel.items.inventory.get"]),
    ("ParseItemCats", ["zanvel.itemcats.get"]),
    ("ParseItemCatsAuthorize", ["zanvel.itemcats.authorize.get"]),
    ("ParseItemProps", ["zanvel.itemprops.get"]),
    ("ParseItemPropValues", ["zanvel.itempropvalues.get"]),
    ("ParseProductsSearch", ["zanvel.products.search"]),
    ("ParseSellerCats", ["zanvel.sellercats.list.get"]),
    ("ParseDeliveryTemplates", ["zanvel.delivery.templates.get"]),
    ("ParseTradeFullInfo", ["zanvel.trade.fullinfo.get"]),
    ("ParseTradesSoldIncrement", ["zanvel.trades.sold.increment.get"]),
    ("ParseLogisticsCompanies", ["zanvel.logistics.companies.get"]),
    ("ParseSuites", ["zanvel.suites.get"]),
    ("ParsePicture", ["zanvel.picture.get"]),
    ("ParsePictureCategories", ["zanvel.picture.category.get"]),
    ("ParseItemCatFeatures", ["zanvel.itemcat.features.get"]),
    ("IsSessionInvalid", ["zanvel.time.get"]),
    ("ParseNotifyStatus", ["notify"]),
    ("ParseLoginTimestamp", ["login.timestamp"]),
]


def fixtures(*patterns):
    for pattern in patterns:
        for path in sorted(DATA.glob(pattern)):
            if path.is_file() and path.stat().st_size <= SEED_LIMIT:
                yield path


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def text(b):
    return u32(len(b)) + b


def pdus():
    def pdu(kind, seq, body=b""):
        return u32(kind) + u32(seq) + body
    yield "get-token-req", pdu(10001, 1)
    yield "get-token-rsp", pdu(10002, 2, text(b"token-7f3a"))
    yield "login-req", pdu(10003, 3, text(b"seller_one") + text(b"0" * 32) + u32(7) + text(b"client"))
    yield "login-rsp", pdu(10004, 4, text(b"welcome") + u32(0) + u32(9))
    yield "logout", pdu(10005, 5, text(b"seller_one") + u32(1))
    yield "keep-alive", pdu(10006, 6, u32(1700000000))
    yield "ack", pdu(10007, 7)
    yield "app", pdu(10008, 8, text(b"seller_one") + text(b"{\"a\":1}") + u32(0) + u32(1))
    yield "zop-notify", pdu(10009, 9, text(b"item") + text("变更".encode()))
    yield "user-status", pdu(30001, 10, text(b"seller_one") + u16(2))
    yield "online-users", pdu(30002, 11, u16(2) + text(b"a") + text(b"bb"))
    yield "online-users-negative-count", pdu(30002, 12, u16(0x8001))
    yield "user-info-req", pdu(30003, 13, text(b"seller_one") + u32(3))
    yield "user-info-rsp", pdu(30004, 14, text(b"x") + u32(1) + text(b"y") + u32(2) + text(b"z") + u32(3) + u32(4))
    yield "text-longer-than-bytes", pdu(10002, 15, u32(1000) + b"abc")
    yield "unknown-type", pdu(99, 1)
    yield "two-pdus", pdu(10007, 1) + pdu(10006, 2, u32(5))


def messages(*bodies):
    return b"".join(u16(len(b)) + b for b in bodies)


def framings():
    # Even first byte: messages framed by one connection and received by another; the rest of the byte
    # draws the chunk sizes.
    yield "messages-short", b"\x00" + messages(b"", b"a", b"ab", b"abc", b"abcd")
    yield "messages-mixed", b"\x02" + messages(b"k" * 16, b"x" * 100, b"y" * 101, bytes(range(256)) * 3)
    yield "messages-many-small", b"\x08" + messages(*[bytes([i]) * (i % 5) for i in range(40)])
    # Odd first byte: what a peer sent, as it is.
    plain = lambda b: u32(len(b)) + b
    yield "raw-plain-frames", b"\x01" + plain(b"one") + plain(b"") + plain(b"second")
    yield "raw-plain-oversize", b"\x03" + plain(b"ok") + u32(0xFFFFFFF0) + b"tail"
    yield "raw-short-body-alone", b"\x05" + plain(b"ab")
    header = bytes([19, 1, 0x20]) + u32(0) + u32(16) + u32(3) + u32(0) + b"\x00"
    yield "raw-header-bad-body", b"\x01" + header + b"\x00" * 16
    yield "raw-header-without-version", b"\x01" + bytes([19, 0, 0x20]) + b"\x00" * 17
    yield "raw-header-oversize", b"\x01" + bytes([19, 1, 0x21]) + u32(0) + u32(0x10000) + u32(5) + u32(5) + b"\x00"


def text_formats():
    # First byte: the kinds of up to four values (two bits each; the top two bits: how many less one).
    yield "int", b"\x00" + u32(42) + "%d items, %5.3d, %-4x|%X %o %%".encode()
    yield "two-ints", b"\x40" + u32(0xFFFFFFFF) + u32(7) + b"%u of %i"
    yield "wide", b"\x01" + u32(1) + u32(2) + b"%I64d %lld %I64u"
    yield "double", b"\x02" + struct.pack(">d", 1999.9)[:4] + struct.pack(">d", 1999.9)[4:] + b"%.2f %e %g"
    yield "text", b"\x03" + bytes([5]) + b"hello" + "%s %-8s| %.2s %c %S".encode()
    yield "four", b"\xe4" + u32(1) + u32(0) + u32(2) + u32(0) + u32(0) + bytes([2]) + b"ab" + b"%d %I64u %f %s"
    yield "missing-values", b"\x00" + u32(1) + b"%d %d"
    yield "stray-percent", b"\x03" + bytes([1]) + b"x" + "100% %q %s %".encode()
    yield "catalogue-text", b"\x03" + bytes([6]) + "商品".encode() + "共找到 %s 个商品".encode()


def goods_csv():
    # First byte: bit 0 UTF-16LE, bit 1 TAB separators, the rest how many bytes each read gives, less one.
    def utf16(text):
        return text.encode("utf-16-le")
    yield "ansi-quoted-across-lines", bytes([0x00 | (3 << 2)]) + (
        "宝贝名称,宝贝描述,新图片,视频,销售属性组合\r\n"
        "\"有,逗号\",\"第一行\r\n第二行 \"\"引号\"\"\",a.jpg:0:0:|;,1:p.jpg:http://v/1;,"
        "10.5:3:SKU-1:1627207:28341;20509:28314;\r\n").encode("gbk")
    yield "ansi-open-at-end", b"\x00" + b'a,"never closed\nstill open'
    yield "ansi-dangling-lead-byte", b"\x04" + b"\xd6\n\xd6\xd0\r\n\x81"
    yield "utf16-tabs", bytes([0x03 | (7 << 2)]) + utf16(
        "名称\t图片\tSKU\r\n\"标题\"\"\"\tpic:1:2:1627207:28341|http://img/x.jpg;\t"
        "1.000000:2::1:-1001;$自定义$;3:4:o:5:6;\n")
    yield "utf16-odd-byte", b"\x01" + utf16("a\tb\n") + b"\x41"
    yield "utf16-feed-in-high-half", b"\x03" + b"\x0a\x4e\x0a\x00\x0d\x00\x0a\x00"
    yield "lists", b"\x02" + "\t".join([
        "p1:0:0:|;p2:1:3:1627207:28341|http://img/p2.jpg;bad;x:y:z",
        "0:prev.jpg:http://video/1;7:only;nocolon;",
        "$x$;1:2:3:4:5;6:7;8:9:a:b:c;$name:with;$;garbage;-1.5:x:y:1:2;",
    ]).encode("gbk") + b"\n"


def desc_html():
    # First byte: which characters the harness puts into the new addresses.
    office = ('<p class=MsoNormal style="background:url(file:///srv/a.jpg)"><span lang=EN-US>尺码'
              '<o:p></o:p></span></p><v:shape><v:imagedata src="file:///srv/v.jpg"></v:imagedata></v:shape>')
    yield "office-paste", b"\x00" + office.encode()
    yield "odd-names", b"\x01" + b'<x:: a="<img src=file:///srv/live.jpg>">b</x::><.x>c</.x><_:y>d</_:y>'
    yield "deep", b"\x03" + (b"<div>" * 300 + b'<img src="file:///srv/deep.jpg">' + b"</div>" * 300
                              + b'<p>tail<img src="file:///srv/tail.jpg"></p>')
    yield "unclosed-fonts", b"\x10" + b"<font>" * 400 + b'x<td background="file:///srv/t.jpg">'
    yield "style-escapes", b"\xff" + (
        b'<div style="background:url(&quot;a\\&quot;b.jpg&quot;)">1</div>'
        b"<span style=\"BACKGROUND: #fff URL( 'c d.jpg' ) no-repeat\">2</span>"
        b'<td style="background-image:url(e\\28 1\\29.jpg )">3</td>'
        b'<p style="font-family:a\\;b;background:url(f.png);background-image:url(g.png)">4</p>')
    yield "raw-text", b"\x40" + b'<style>p{background:url(x.png)}</style><script>if (a<b && c>d) {}</script>' \
        b'<!-- <img src="c.jpg"> --><img src=""><img src="&amp;&quot;.jpg" alt=\'"\'>&nbsp;&lt;&gt;'
    for path in fixtures("descpic/*.html"):
        yield path.stem, b"\x05" + path.read_bytes().replace(b"{IMAGES}", "/srv/卖家/Images".encode())


def autologin_requests():
    # First byte: bit 0 builds a browser's request around the input; the rest how many bytes each read
    # gives, less one.
    key = b"0123456789ABCDEF0123456789ABCDEF"
    yield "get-key", b"\x00" + b"GET /" + key + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n"
    yield "get-key-in-bytes", b"\x02" + b"GET /" + key + b" HTTP/1.0\r\n\r\nbody after"
    yield "lower-case-key", b"\x06" + b"GET /" + key.lower() + b" HTTP/1.1\r\n\r\n"
    yield "post", b"\x00" + b"POST /" + key + b" HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"
    yield "no-version", b"\x00" + b"GET /" + key + b"\r\n\r\n"
    yield "blank-only", b"\x00" + b"\r\n\r\n"
    yield "never-ends", b"\x0e" + b"GET /" + b"A" * 9000
    yield "bare-line-feeds", b"\x00" + b"GET /" + key + b" HTTP/1.1\n\n\r\n\r"
    yield "browser-lines", b"\x01" + b"User-Agent: x\nAccept-Language: zh-CN\r\n"
    yield "browser-long", b"\x03" + b"c" * 8200


def hand_made():
    yield "ini", "escapes", b"[S]\r\nk=a\\;b\\\\c\\r\\n\\td ; comment\r\nk2=trailing\\\r\n"
    yield "ini", "duplicates", b"[B]\nx=1\nx=2\n[A]\ny=3\n[B]\nx=4\n"
    yield "ini", "odd-lines", b"k=before any section\n[]\n[a]b]\n=x\n;c=d\n#e=f\n_g=h\nZ=\xe4\xb8\xad\n[ \t]\n"
    yield "ini", "surrogate", b"[s]\nk=\xed\xa0\x80 lone\n"
    yield "textfile", "utf16le-mark-only-and-odd", b"\xff\xfe\x41"
    yield "textfile", "utf8-overlong", b"\xef\xbb\xbf\xc0\xaf\xe0\x80\xaf"
    yield "textfile", "utf8-truncated", b"\xef\xbb\xbfab\xe4\xb8"
    yield "textfile", "ansi-euro", b"\x80\xa1\xa1\xff"
    yield "base64", "end-marks", b"YWJj="
    yield "base64", "padding", b"YQ=="
    yield "base64", "lines", b"QUJD\r\nREVG\r\n=\r\n"
    yield "base64", "unclosed", b"YWJj"
    yield "base64", "cut-group", b"YWJ"
    yield "base64", "invalid", b"YW\x00J="
    yield "urlencode", "chinese", "中文1 a+b&c=d/e?f".encode()
    yield "urlencode", "escaped", b"%E6%96%871%zz%4"
    yield "urlencode", "high-bytes", b"\x81\x41\xfe\x7b\x80"
    yield "datetime", "full", b"2023-04-05 06:07:08"
    yield "datetime", "rolls-over", b"2023/2/31 1:2:3"
    yield "datetime", "before-1900", b"1899-12-31"
    yield "datetime", "last-second", b"3000-12-31 23:59:59"
    yield "datetime", "beyond", b"3001-01-01"
    yield "datetime", "huge-run", b"99999999999999-1-1"
    yield "datetime", "no-digits", b"%Y-%m-%d %H:%M:%S %y %% %q %"
    yield "datetime", "empty", b""


def main():
    seeds = {}

    def add(target, name, data):
        seeds.setdefault(target, {})["seed-" + name] = data

    for path in fixtures("*/*.ini", "langpacks/*/*.ini", "text/*.ini"):
        label = f"{path.parent.name}-{path.stem}"
        add("ini", label, path.read_bytes())
        add("settings", label, path.read_bytes())
    for path in fixtures("text/*"):
        add("textfile", path.stem, path.read_bytes())
    for index, (kind, folders) in enumerate(ZOP_KINDS):
        for folder in folders:
            for path in fixtures(f"zop/{folder}/*"):
                add("zop_answer", f"{kind}-{folder}-{path.stem}", bytes([index]) + path.read_bytes())
    for name, data in pdus():
        add("pdu", name, data)
    for name, data in framings():
        add("frame_plain", name, data)
        add("frame_encrypted", name, data)
    for name, data in text_formats():
        add("textformat", name, data)
    for name, data in goods_csv():
        add("goods_csv", name, data)
    for path in fixtures("goodscsv/*.csv"):
        add("goods_csv", path.stem, bytes([0x03 | (31 << 2)]) + path.read_bytes()[2:])
    for name, data in desc_html():
        add("desc_html", name, data)
    for name, data in autologin_requests():
        add("autologin_request", name, data)
    for target, name, data in hand_made():
        add(target, name, data)

    for target, files in seeds.items():
        folder = CORPUS / target
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.glob("seed-*"):
            old.unlink()
        for name, data in files.items():
            (folder / name).write_bytes(data)
        print(f"{target}: {len(files)} seeds")


if __name__ == "__main__":
    main()
