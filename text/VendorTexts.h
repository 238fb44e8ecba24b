#pragma once
#include <QString>

// The enciphered-text store: texts kept enciphered in the program and turned
// back into text when needed (see DecipherText).

// The vendor's name: the settings store's organisation name.
QString VendorName();
// The product's name: the data folder's name and the about box's title.
QString ProductName();
// The about box notice; "%s" in it stands for NoticeArgument().
QString NoticeFormat();
QString NoticeArgument();
// The about box label in place of "Unicode Version".
QString AboutLabel();
// Tooltips of the about box's build-date link and web-site link.
QString UpdateLinkTooltip();
QString HomeLinkTooltip();
// The three pieces of every vendor page address and its query values.
QString VendorLinkPart1();
QString VendorLinkPart2();
QString VendorLinkPart3();
QString SourceValue();
QString PartnerValue();
QString VersionValue();
// The build date in plain text, "08.22.2018".
QString BuildDate();

// The address of a vendor page of the given kind ("update", "chome", "more"):
// the three link pieces, then "&page=" kind, "&source=", "&partner=" and
// "&version=" with the version value followed by the build date's digits.
QString MakeVendorLink(const QString& kind);
