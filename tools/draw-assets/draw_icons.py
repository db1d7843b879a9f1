#!/usr/bin/env python3
"""Writes the themed line icons and the logos under assets/images/.

Every icon is drawn on a view box with the aspect ratio the views show it at, so that nothing
is stretched, and with a stroke that comes out near 1.3 px on screen. Run it from anywhere:
    python3 tools/draw-assets/draw_icons.py
"""

import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "images")

# Colours by theme: normal strokes, the white used on the accent background of active rows
# and chips, the accent of hover states and a darker accent for a press.
THEMES = {
    "dark": {"normal": "#a9abb1", "muted": "#7d7f86", "active": "#ffffff",
             "accent": "#007aff", "press": "#0057ff"},
    "white": {"normal": "#5d5f66", "muted": "#97989e", "active": "#ffffff",
              "accent": "#007aff", "press": "#0057ff"},
}


def svg(width, height, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n{body}</svg>\n')


def stroked(color, width, *shapes):
    inner = "".join(f"  {shape}\n" for shape in shapes)
    return (f'<g fill="none" stroke="{color}" stroke-width="{width}" stroke-linecap="round" '
            f'stroke-linejoin="round">\n{inner}</g>\n')


# Glyphs: name -> (view width, view height, stroke width, shapes).
GLYPHS = {
    "all": (24, 24, 1.9, [
        '<rect x="4" y="4" width="6.5" height="6.5" rx="1.6"/>',
        '<rect x="13.5" y="4" width="6.5" height="6.5" rx="1.6"/>',
        '<rect x="4" y="13.5" width="6.5" height="6.5" rx="1.6"/>',
        '<rect x="13.5" y="13.5" width="6.5" height="6.5" rx="1.6"/>']),
    "favorites": (24, 24, 1.9, [
        '<path d="M12 19.5C6 15.6 3.5 12.4 3.5 9.1 3.5 6.6 5.4 4.6 7.9 4.6c1.7 0 3.2.9 4.1 '
        '2.4.9-1.5 2.4-2.4 4.1-2.4 2.5 0 4.4 2 4.4 4.5 0 3.3-2.5 6.5-8.5 10.4z"/>']),
    "downloads": (24, 24, 1.9, [
        '<path d="M12 4v10.5"/>',
        '<path d="M7.5 10.2 12 14.7l4.5-4.5"/>',
        '<path d="M4.5 15.5v2.5a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2v-2.5"/>']),
    "saved-search": (24, 24, 1.9, [
        '<path d="M7 3.8h10a1.2 1.2 0 0 1 1.2 1.2v15.2L12 16.3l-6.2 3.9V5A1.2 1.2 0 0 1 7 3.8z"/>',
        '<circle cx="11.6" cy="9.6" r="2.6"/>',
        '<path d="M13.5 11.5l1.6 1.6"/>']),
    "collection": (32, 26, 2.5, [
        '<rect x="4" y="9.5" width="24" height="14" rx="2.5"/>',
        '<path d="M7.5 5.8h17"/>',
        '<path d="M11 2.3h10"/>']),
    "source": (32, 26, 2.5, [
        '<circle cx="16" cy="13" r="10.5"/>',
        '<ellipse cx="16" cy="13" rx="4.6" ry="10.5"/>',
        '<path d="M5.5 13h21"/>']),
    "all-tab": (26, 22, 2.5, [
        '<rect x="2.5" y="7.5" width="12" height="11" rx="2"/>',
        '<path d="M9 4.5V4.3A1.8 1.8 0 0 1 10.8 2.5h10.9a1.8 1.8 0 0 1 1.8 1.8v7.4a1.8 1.8 0 0 1-1.8 '
        '1.8H18"/>']),
    "square": (26, 22, 2.5, ['<rect x="5" y="3" width="16" height="16" rx="2.5"/>']),
    "portrait": (26, 22, 2.5, ['<rect x="7.5" y="1.8" width="11" height="18.4" rx="2.2"/>']),
    "landscape": (26, 22, 2.5, ['<rect x="1.8" y="4.5" width="22.4" height="13" rx="2.2"/>']),
    "back": (14, 20, 2.6, ['<path d="M10.2 3 3.6 10l6.6 7"/>']),
    "dropdown": (16, 8, 2.4, ['<path d="M2.5 1.6 8 6.4l5.5-4.8"/>']),
    "search": (24, 24, 2.6, [
        '<circle cx="10.5" cy="10.5" r="6.6"/>',
        '<path d="M15.4 15.4 20.8 20.8"/>']),
    "sidebar-hide": (24, 24, 2.3, [
        '<rect x="2.5" y="4" width="19" height="16" rx="2.6"/>',
        '<path d="M9 4v16"/>',
        '<path d="M16.4 9.4 13.8 12l2.6 2.6"/>']),
    "sidebar-show": (24, 24, 2.3, [
        '<rect x="2.5" y="4" width="19" height="16" rx="2.6"/>',
        '<path d="M9 4v16"/>',
        '<path d="M13.8 9.4 16.4 12l-2.6 2.6"/>']),
}


def glyph(name, color):
    width, height, stroke, shapes = GLYPHS[name]
    return svg(width, height, stroked(color, stroke, *shapes))


def add_collection(line, fill=None):
    # A rounded square with a plus; the pressed and active forms are filled.
    if fill:
        body = (f'<rect x="3" y="3" width="18" height="18" rx="4.5" fill="{fill}"/>\n'
                + stroked("#ffffff", 2.1, '<path d="M12 8v8"/>', '<path d="M8 12h8"/>'))
    else:
        body = stroked(line, 1.9, '<rect x="3.5" y="3.5" width="17" height="17" rx="4.2"/>',
                       '<path d="M12 8v8"/>', '<path d="M8 12h8"/>')
    return svg(24, 24, body)


def theme_switch(color, knob_right):
    # A switch: the dark theme's has a crescent moon at the right, the white one's a sun at
    # the left.
    track = stroked(color, 2.2, '<rect x="1.5" y="1.5" width="37" height="21" rx="10.5"/>')
    if knob_right:
        knob = (f'<path d="M31.3 5.6a6.6 6.6 0 1 0 3.3 11.7 5.4 5.4 0 0 1-3.3-11.7z" '
                f'fill="{color}"/>\n')
    else:
        knob = f'<circle cx="12" cy="12" r="5.6" fill="{color}"/>\n'
    return svg(40, 24, track + knob)


def no_collections(color):
    return svg(64, 52, stroked(
        color, 2.6,
        '<path d="M6 14.5a3.5 3.5 0 0 1 3.5-3.5h12.6l5 5h27.4a3.5 3.5 0 0 1 3.5 3.5v22a3.5 3.5 0 0 1'
        '-3.5 3.5h-45A3.5 3.5 0 0 1 6 41.5z"/>',
        '<path d="M25 31h14" stroke-dasharray="0.1 5"/>'))


def write(path, text):
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def themed_icons(theme):
    colors = THEMES[theme]
    icons = {}
    for name in ["all", "favorites", "downloads", "saved-search", "collection", "source"]:
        icons[f"{name}-normal"] = glyph(name, colors["normal"])
        icons[f"{name}-active"] = glyph(name, colors["active"])
    for name in ["all-tab", "square", "portrait", "landscape"]:
        icons[f"{name}-normal"] = glyph(name, colors["normal"])
        icons[f"{name}-active"] = glyph(name, colors["active"])
    for name in ["back", "dropdown", "search", "sidebar-hide", "sidebar-show"]:
        icons[name] = glyph(name, colors["normal"])
    icons["add-collection-normal"] = add_collection(colors["normal"])
    icons["add-collection-hover"] = add_collection(colors["accent"])
    icons["add-collection-push"] = add_collection(None, fill=colors["press"])
    if theme == "white":
        icons["add-collection-active"] = add_collection(None, fill=colors["accent"])
        icons["light-mode-normal"] = theme_switch(colors["normal"], knob_right=False)
        icons["light-mode-hover"] = theme_switch(colors["accent"], knob_right=False)
    else:
        icons["dark-mode-normal"] = theme_switch(colors["normal"], knob_right=True)
        icons["dark-mode-hover"] = theme_switch(colors["accent"], knob_right=True)
    icons["no-collections"] = no_collections(colors["muted"])
    return icons


# The product mark: a sun over two hills in a rounded square, blue into indigo.
MARK = """<defs>
  <linearGradient id="sky" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#2f9bff"/>
    <stop offset="1" stop-color="#5b4fe0"/>
  </linearGradient>
</defs>
<rect x="{x}" y="{y}" width="{s}" height="{s}" rx="{r}" fill="url(#sky)"/>
<g transform="translate({x} {y}) scale({k})">
  <circle cx="338" cy="176" r="54" fill="#ffd76a"/>
  <polygon points="100,404 212,252 296,360 340,306 428,404" fill="#ffffff" stroke="#ffffff"
           stroke-width="30" stroke-linejoin="round"/>
</g>
"""


def logo():
    return svg(512, 512, MARK.format(x=0, y=0, s=512, r=112, k=1))


def sign_in_logo():
    shadow = '<ellipse cx="32" cy="65.5" rx="20" ry="2.6" fill="#000000" fill-opacity="0.22"/>\n'
    return svg(64, 69, MARK.format(x=2, y=0, s=60, r=13.2, k=60 / 512) + shadow)


def main():
    for theme in THEMES:
        folder = os.path.join(ROOT, theme)
        os.makedirs(folder, exist_ok=True)
        for name, text in themed_icons(theme).items():
            write(os.path.join(folder, f"{name}.svg"), text)
    write(os.path.join(ROOT, "lumora-icon.svg"), logo())
    write(os.path.join(ROOT, "accounts.svg"), sign_in_logo())


if __name__ == "__main__":
    main()
