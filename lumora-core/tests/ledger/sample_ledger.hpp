/*
 * Gives the ledger tests one fixed ledger in two forms, as a struct built by sample_ledger() and
 * as the text it must be written to. Tests compare the writer's output with the text and the
 * reader's result with the struct, so the two must be changed together.
 */
#pragma once

// A two-entry ledger and its file, byte for byte: one entry with every member present, one
// with every optional member absent.

#include <string_view>

#include "lumora/core/ledger/ledger.hpp"

namespace lumora::testing {

// Returns a new value on each call, so a test may alter its copy freely.
inline Ledger sample_ledger() {
  Author author;
  author.id = 4;
  author.name = "Ann \"Lee\"";
  // photo_url stays unset, so the first entry's author carries a null in the file.
  author.page_url = "https://site.example/u/4";

  Item full;
  full.id = 3120;
  full.extension = "jpg";
  full.license_id = 2;
  full.preview_url = "https://cdn.example.org/p/3120.jpg";
  full.preview_width = 400;
  full.preview_height = 300;
  // 1.5 is exact in binary, so both its text and the comparison after reading are exact.
  full.preview_ratio = 1.5;
  full.full_url = "https://cdn.example.org/f/3120.jpg";
  full.source_id = 9;
  // Covers the string rules in one value: the tab is written as an escape, while the é goes out as
  // plain UTF-8 and the slash stays bare.
  full.description = "Sky, sea\ttree \u00e9/";
  full.link = "https://site.example/p/3120";
  full.primary_color = "blue";
  full.author = author;

  Source source;
  source.id = 9;
  source.title = "Site";
  source.url = "https://site.example";

  Item bare;
  bare.id = 5;
  bare.extension = "png";
  // A negative licence shows that the sign survives. The other members left unset here are written
  // as null, not left out.
  bare.license_id = -3;
  bare.preview_url = "p";
  bare.full_url = "f";

  // The order matters to callers: front() is the full entry and back() the bare one.
  return Ledger{.entries = {
                    Entry{.item = full,
                          .source = source,
                          .path = "/home/ann/Pictures/3120.jpg",
                          .downloaded_at = "2024-02-29T12:34:56Z"},
                    Entry{.item = bare,
                          .source = std::nullopt,
                          .path = "/home/ann/Pictures/Favorites/5.png",
                          .downloaded_at = "1970-01-01T00:00:00Z"},
                }};
}

// No line feed after the final brace.
inline constexpr std::string_view sample_ledger_file = R"({
  "entries": [
    {
      "item": {
        "id": 3120,
        "extension": "jpg",
        "license_id": 2,
        "preview_url": "https://cdn.example.org/p/3120.jpg",
        "preview_width": 400,
        "preview_height": 300,
        "preview_ratio": 1.5,
        "full_url": "https://cdn.example.org/f/3120.jpg",
        "source_id": 9,
        "description": "Sky, sea\ttree é/",
        "link": "https://site.example/p/3120",
        "primary_color": "blue",
        "author": {
          "id": 4,
          "name": "Ann \"Lee\"",
          "photo_url": null,
          "page_url": "https://site.example/u/4"
        }
      },
      "source": {
        "id": 9,
        "title": "Site",
        "url": "https://site.example"
      },
      "path": "/home/ann/Pictures/3120.jpg",
      "downloaded_at": "2024-02-29T12:34:56Z"
    },
    {
      "item": {
        "id": 5,
        "extension": "png",
        "license_id": -3,
        "preview_url": "p",
        "preview_width": null,
        "preview_height": null,
        "preview_ratio": null,
        "full_url": "f",
        "source_id": null,
        "description": null,
        "link": null,
        "primary_color": null,
        "author": null
      },
      "source": null,
      "path": "/home/ann/Pictures/Favorites/5.png",
      "downloaded_at": "1970-01-01T00:00:00Z"
    }
  ]
})";

}  // namespace lumora::testing
