// Whether a description shows a buyer anything, judged from its text as a page would show it.

#include "goodseditor/VisibleDescription.h"

#include <gtest/gtest.h>

namespace {

struct SVisibleCase {
    const char* html;
    bool shows;
};

TEST(VisibleDescription, BlanksEmptyTagsAndHiddenContentsShowNothingAndAnyCharacterPictureColourOrFrameShows) {
    const SVisibleCase cases[] = {
        // Nothing a buyer would see.
        {"", false},
        {"   ", false},
        {"\r\n\t", false},
        {"<p></p>", false},
        {"<P>&nbsp;</P>", false},
        {"<p>&nbsp; &#160;&#xA0;&ensp;&emsp;&thinsp;</p>", false},
        {"<div><br><br/><span> </span></div>", false},
        {"<p>\xE3\x80\x80</p>", false},              // the full-width blank
        {"<p>\xE2\x80\x8B\xEF\xBB\xBF</p>", false},  // zero-width marks
        {"<!-- 新品 --><p></p>", false},
        {"<style>p { color: red }</style><script>var a = '宝贝';</script>", false},
        {"<title>宝贝</title>", false},
        {"<!DOCTYPE html><html><head></head><body>\n</body></html>", false},
        {"<p title=\"宝贝 详情\" class='a > b'></p>", false},
        {"<input type=\"hidden\" value=\"x\">", false},
        {"<p>&ZeroWidthSpace;&NegativeThinSpace;&hairsp;&shy;</p>", false},
        {"<img>", false},  // a picture without a source draws nothing
        {"<p><IMG src=\"\" alt=\"\"></p>", false},
        {"<div style=\"background: transparent; border: none\"></div>", false},
        {"<table border=\"0\" style=\"border:0 solid red\"><tr><td></td></tr></table>", false},
        {"<div style=\"border-width: 2px\"></div>", false},  // a width without a style draws no line
        // Something a buyer sees.
        {"x", true},
        {"<p>宝贝</p>", true},
        {"<p>&amp;</p>", true},
        {"<p>&#65;</p>", true},
        {"<p>&copy;</p>", true},
        {"<p>&</p>", true},
        {"<p>1 < 2</p>", true},
        {"<p>\xF0\x9F\x98\x80</p>", true},  // outside the basic plane
        {"<img src=\"http://img.zanvel.example/a.jpg\">", true},
        {"<P><IMG SRC=\"a.jpg\"></P>", true},
        {"<p><hr></p>", true},
        {"<embed src=\"a.swf\">", true},
        {"<td background=\"a.jpg\"></td>", true},
        {"<div style=\"background-image: url(a.jpg); height: 300px\"></div>", true},
        {"<!-- a --> x", true},
        // A block of colour or a frame a buyer sees, without a character in it.
        {"<table bgcolor=\"#ff0000\"><tr><td>&nbsp;</td></tr></table>", true},
        {"<div style=\"background-color:#c00;height:40px\"></div>", true},
        {"<td bgcolor=red></td>", true},
        {"<table border=\"1\"><tr><td></td></tr></table>", true},
        {"<table border><tr><td></td></tr></table>", true},
        {"<table style=\"width:100%; border: 1px solid #999\"><tr><td></td></tr></table>", true},
        {"<div style=\"border-bottom-style: dashed\"></div>", true},
        {"<img src='a.jpg'>", true},
        {"<style>p {}</style>宝贝", true},
    };
    for (const SVisibleCase& c : cases)
        EXPECT_EQ(DescriptionShowsAnything(QString::fromUtf8(c.html)), c.shows) << c.html;
}

}  // namespace
