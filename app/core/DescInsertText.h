#pragma once
// The texts around the description editor that need no window: the length a buyer reads (characters
// outside tags), the attributes of a picture the insert-picture dialog inserts, the dialog's initial
// values read from a selected picture, and the rectangle a picture is drawn into with its aspect kept.
//
// Attributes are name and value pairs, never one attribute text: the editor sets them on a new element
// one by one, so an alternative text with blanks stays one value and a quote in a value adds no attribute.
//
// Pure functions; any thread.

#include "app/core/PictureSpaceLinks.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// The UTF-16 code units of the text outside '<' ... '>'. '<' starts a tag and '>' ends it; neither
// counts; entities count with all their characters; an unclosed '<' stops the count.
int CountCharsOutsideTags(const QString& text);

// The alignment list of the insert-picture dialog: the value each item stands for, in item order.
const QStringList& ImageAlignValues();
// The item whose value equals the text, letter case ignored; -1 for none.
int ImageAlignIndex(const QString& value);
// The item selected at start: "middle".
inline constexpr int kDefaultImageAlign = 7;

// The dialog's layout fields as typed.
struct SImageLayoutFields {
    QString alt;
    int align = kDefaultImageAlign;  // -1 for none
    QString border;
    QString hspace;
    QString vspace;
};

enum class EImageFieldError { None, Border, Hspace, Vspace };

// The attributes after the address: alt when not empty, align of the selected item, then border,
// hspace and vspace when not empty. A spacing that is not made of the digits 0-9 alone is refused (the
// first such field is named) and nothing is built; digits go in as typed ("007" stays "007").
EImageFieldError BuildImageAttributes(const SImageLayoutFields& fields, SHtmlAttributes& attributes);

// Whether the dialog takes a web picture's address: http:// or https:// (any case) and at least one
// character more.
bool IsInsertablePictureAddress(const QString& address);

// The initial values of a selected picture: src;alt;align;border;hspace;vspace.
struct SImageInitialValues {
    QString src;
    QString alt;
    QString align;
    QString border;
    QString hspace;
    QString vspace;
};
QString JoinImageInitialValues(const SImageInitialValues& values);
SImageInitialValues SplitImageInitialValues(const QString& text);

// The address a local picture stands under in the description: "file://" and the absolute path, every
// byte outside the unreserved characters and '/' escaped as UTF-8 (blanks and Chinese included), so that
// the description's picture upload reads the path back exactly (LocalPathOfFileUrl).
QString LocalPictureAddress(const QString& path);

// The part of `target` a picture of `picture` size fills with its aspect kept, centred; the whole target
// when the picture has no size.
QRect FitPictureRect(const QRect& target, const QSize& picture);
