#!/usr/bin/env python3
"""Assembles the heroine from the rendered part pictures exactly as the pages
do (anchors, positions as multiples of each part's own size, draw order,
starting angles, the broom's rule) and renders page mock-ups, so that a
wrong part size shows up as a broken figure before the book is run.

    python3 art/figure_preview.py [OUTDIR]     (default build-art/preview)

Prints the assembled positions (the table in art/figure.md) and writes one
PNG per page setting. Needs python3 (standard library) and rsvg-convert.
"""
import base64
import math
import os
import struct
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")


def png_size(rel):
    with open(os.path.join(ASSETS, rel), "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


class Node:
    """A sprite as the engine places it: y up, angles clockwise in degrees."""

    def __init__(self, pic=None, size=None, anchor=(0.5, 0.5)):
        self.pic = pic
        self.size = size if size else png_size(pic)
        self.anchor = anchor
        self.pos = (0.0, 0.0)
        self.scale = (1.0, 1.0)
        self.rot_x = 0.0  # angle of the picture's horizontal axis (a tilt changes it alone)
        self.rot_y = 0.0
        self.visible = True
        self.opacity = 1.0
        self.children = []

    def rotate(self, deg):
        self.rot_x = self.rot_y = deg

    def add(self, child):
        self.children.append(child)
        return child

    def box(self):
        """Bounding box in the parent's space, as the engine measures it."""
        m = self.matrix()
        w, h = self.size
        pts = [apply(m, p) for p in ((0, 0), (w, 0), (0, h), (w, h))]
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        return min(xs), min(ys), max(xs) - min(xs), max(ys) - min(ys)

    def matrix(self):
        w, h = self.size
        ax, ay = self.anchor[0] * w, self.anchor[1] * h
        sx, sy = self.scale
        hx, vy = math.radians(self.rot_x), math.radians(self.rot_y)
        a, b = sx * math.cos(hx), -sx * math.sin(hx)   # image of the x axis
        c, d = sy * math.sin(vy), sy * math.cos(vy)    # image of the y axis
        e = self.pos[0] - (a * ax + c * ay)
        f = self.pos[1] - (b * ax + d * ay)
        return (a, b, c, d, e, f)


def apply(m, p):
    a, b, c, d, e, f = m
    return (a * p[0] + c * p[1] + e, b * p[0] + d * p[1] + f)


def compose(m1, m2):
    a1, b1, c1, d1, e1, f1 = m1
    a2, b2, c2, d2, e2, f2 = m2
    return (a1 * a2 + c1 * b2, b1 * a2 + d1 * b2,
            a1 * c2 + c1 * d2, b1 * c2 + d1 * d2,
            a1 * e2 + c1 * f2 + e1, b1 * e2 + d1 * f2 + f1)


def at(node, fx, fy, ref=None):
    """Position a node at multiples of a box's width and height (its own box by default)."""
    bx = (ref or node).box()
    node.pos = (fx * bx[2], fy * bx[3])


def heroine(head_form="plain", broom=False):
    """The assembly recipe; returns the parts by name."""
    p = {}
    body = p["body"] = Node("morvika/vestido_blanc.png")
    tail = p["tail"] = Node("morvika/cola.png", anchor=(1, 0)); at(tail, 1.8, 1.0); body.add(tail)
    bow = p["bow"] = Node("morvika/lacito.png"); at(bow, 0.1, 1.0); tail.add(bow)
    lower = "morvika/cabeza_no.png" if head_form == "no" else "morvika/cabeza.png"
    head = p["head"] = Node(lower, anchor=(0.5, 0)); at(head, 0.59, 0.315); body.add(head)
    if head_form in ("no", "por"):
        upper = "morvika/cabeza.png" if head_form == "no" else "morvika/cabeza_por.png"
        top = p["upperHead"] = Node(upper, anchor=(0.5, 0)); at(top, 0.59, 0.315, ref=head); body.add(top)
    rau = p["rightArmUp"] = Node("morvika/brazo_der_arriba.png", anchor=(0, 0.5)); at(rau, 3.4, 4.8); body.add(rau)
    lau = p["leftArmUp"] = Node("morvika/brazo_izq_arriba.png", anchor=(1, 0.5)); at(lau, 2.4, 4.7); body.add(lau)
    dress = p["dress"] = Node("morvika/vestido.png"); at(dress, 0.95, 0.95); body.add(dress)
    rf = p["rightFoot"] = Node("morvika/pie_der.png", anchor=(0, 0.5)); at(rf, 4.5, 1.5); body.add(rf)
    lf = p["leftFoot"] = Node("morvika/pie_izq.png", anchor=(0, 0.5)); at(lf, 3.2, 1.5, ref=rf)
    lf.pos = (3.2 * lf.box()[2], 1.5 * rf.box()[3]); body.add(lf)
    if broom:
        br = p["broom"] = Node("objectes/granera.png")
        br.rotate(35)
        bx = br.box()
        br.pos = (1.1 * bx[2], 0.8 * bx[3])
        br.scale = (1.5, 1.5)
        body.add(br)
    ra = p["rightArm"] = Node("morvika/brazo_der.png", anchor=(0, 1)); at(ra, 6.2, 2.5); body.add(ra)
    la = p["leftArm"] = Node("morvika/brazo_izq.png", anchor=(1, 1)); at(la, 4.5, 2.5); body.add(la)
    return p


def arms(p, left, right, bow):
    p["leftArm"].visible = left == "down"
    p["leftArmUp"].visible = left == "up"
    p["rightArm"].visible = right == "down"
    p["rightArmUp"].visible = right == "up"
    p["bow"].visible = bow


def emit(node, parent_m, out):
    m = compose(parent_m, node.matrix())
    if node.visible:
        if node.pic:
            w, h = node.size
            with open(os.path.join(ASSETS, node.pic), "rb") as f:
                data = base64.b64encode(f.read()).decode()
            # picture pixels (v down) -> node content (y up)
            pm = compose(m, (1, 0, 0, -1, 0, h))
            out.append('<image width="%d" height="%d" opacity="%.3f" transform="matrix(%s)" href="data:image/png;base64,%s"/>'
                       % (w, h, node.opacity, " ".join("%.5f" % v for v in pm), data))
        for ch in node.children:
            emit(ch, m, out)


def render(name, W, H, roots, outdir, background=None, zoom=None):
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">' % (W, H),
           '<rect width="%d" height="%d" fill="#d9d9d9"/>' % (W, H)]
    page = (1, 0, 0, -1, 0, H)  # page points (y up) -> SVG (y down)
    if background and os.path.exists(os.path.join(ASSETS, background)):
        bg = Node(background)
        pw, ph = bg.size
        z, anchor, pos = zoom or (1, (0, 0), (0, 0))
        bg.anchor, bg.scale = anchor, (z * W / pw, z * H / ph)
        bg.pos = (pos[0] * W, pos[1] * H)
        emit(bg, page, out)
    for r in roots:
        emit(r, page, out)
    out.append("</svg>")
    svg = os.path.join(outdir, name + ".svg")
    with open(svg, "w") as f:
        f.write("\n".join(out))
    subprocess.run(["rsvg-convert", "-o", os.path.join(outdir, name + ".png"), svg], check=True)
    os.remove(svg)


def cloud(h, pos, anchor=(0.5, 0.5)):
    c = Node("objectes/nube.png", anchor=anchor)
    s = h / c.size[1]
    c.scale = (s, s)
    c.pos = pos
    return c


def prop(pic, h, pos, anchor=(0.5, 0.5)):
    n = Node(pic, anchor=anchor)
    s = h / n.size[1]
    n.scale = (s, s)
    n.pos = pos
    return n


def place(p, scale, pos):
    p["body"].scale = (scale, scale)
    p["body"].pos = pos


def table(p):
    rows = []
    for name in ("body", "tail", "bow", "head", "rightArmUp", "leftArmUp", "dress",
                 "rightFoot", "leftFoot", "broom", "rightArm", "leftArm"):
        if name not in p:
            continue
        n = p[name]
        x, y, w, h = n.box()
        rows.append("| %s | %s | %d x %d | (%g, %g) | (%.1f, %.1f) | x %.1f..%.1f, y %.1f..%.1f |"
                    % (name, n.pic, n.size[0], n.size[1], n.anchor[0], n.anchor[1],
                       n.pos[0], n.pos[1], x, x + w, y, y + h))
    return "\n".join(rows)


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-art", "preview")
    os.makedirs(outdir, exist_ok=True)
    W, H = 1600, 1000
    full = None
    zoom2c = (2, (0.5, 0.5), (0.5, 0.5))
    zoom15c = (1.5, (0.5, 0.5), (0.5, 0.5))

    p = heroine(broom=True)
    print(table(p))

    # the figure alone, every arrangement the pages use, side by side at half size
    sheet = []
    layouts = [("down", "down", True, "plain"), ("up", "up", True, "plain"), ("up", "down", False, "plain"),
               ("down", "up", False, "plain"), ("down", "down", True, "no"), ("down", "down", True, "por")]
    for i, (l, r, b, hf) in enumerate(layouts):
        q = heroine(hf)
        arms(q, l, r, b)
        place(q, 0.4, (270 + i * 520, 420))
        sheet.append(q["body"])
    render("sheet", 3200, 900, sheet, outdir)

    pages = []

    def page_0():
        # page 1: sweeping; arms at their starting angles, the broom held
        p = heroine(broom=True)
        arms(p, "down", "down", False)
        p["leftArm"].rotate(-5)
        p["rightArm"].rotate(60)
        place(p, H / 2500, (0.6 * W, 0.33 * H))
        coin = prop("objectes/moneda.png", H / 15, (0.6 * W, 0.3 * H))
        render("page01", W, H, [coin, p["body"]], outdir, "menu/fondo1.png", full)
        place(p, 1.0, (700, 300))
        render("page01_close", 1400, 1100, [p["body"]], outdir)
        # the other end of the arm swing
        p["leftArm"].rotate(-15)
        p["rightArm"].rotate(50)
        p["broom"].pos = (p["broom"].pos[0] + 50, p["broom"].pos[1])
        render("page01_close_swing", 1400, 1100, [p["body"]], outdir)
    pages.append(page_0)

    def page_1():
        # page 2: left arm raised, right lowered at 60, broom still, coin and clouds
        p = heroine(broom=True)
        arms(p, "up", "down", False)
        p["rightArm"].rotate(60)
        place(p, H / 2500, (0.6 * W, 0.33 * H))
        coin = prop("objectes/moneda.png", H / 15, (0.6 * W, 0.5 * H))
        cx, cy, cw, ch = coin.box()
        c1 = cloud(H / 25, (coin.pos[0], coin.pos[1] + 2 * ch))
        b1 = c1.box()
        c2 = cloud(H / 20, (c1.pos[0] - b1[2], c1.pos[1] + 0.5 * b1[3]))
        b2 = c2.box()
        c3 = cloud(H / 18, (c2.pos[0] - b2[2], c2.pos[1] + 0.5 * b2[3]))
        c4 = cloud(H / 3, (0, 0))
        b4 = c4.box()
        c4.pos = (c3.pos[0] - 0.5 * b4[2], c3.pos[1] + b4[3] / 2.5)
        render("page02", W, H, [p["body"], coin, c1, c2, c3, c4], outdir, "menu/fondo1.png", full)
    pages.append(page_1)

    def page_2():
        # pages 3 and 4: the close-up with raised arms and the thought cloud
        p = heroine()
        arms(p, "up", "up", False)
        place(p, H / 650, (0.5 * W, -0.25 * H))
        coin = prop("objectes/moneda.png", H / 11, (0.5 * W, 0.2 * H))
        big = cloud(H / 1.5, (0, H), anchor=(0, 1))
        bb = big.box()
        ca = cloud(H / 25, (bb[0] + bb[2] + W / 10, 0.8 * H))
        cb = cloud(H / 20, (0, 0))
        cb.pos = (ca.pos[0] - cb.box()[2], ca.pos[1] + 0.5 * ca.box()[3])
        cc = cloud(H / 18, (0, 0))
        cc.pos = (cb.pos[0] - cc.box()[2], cb.pos[1] + 0.5 * cb.box()[3])
        centre = (bb[0] + 0.5 * bb[2], bb[1] + 0.5 * bb[3])
        candy = prop("objectes/caramelos.png", H / 2.5, centre)
        cross = prop("objectes/no.png", H / 2, centre)
        render("page03", W, H, [p["body"], coin, big, ca, cb, cc, candy, cross], outdir, "menu/fondo3.png", full)
        tail = prop("objectes/cola_lazo.png", H / 2, centre)
        render("page04", W, H, [p["body"], big, ca, cb, cc, tail], outdir, "menu/fondo3.png", full)
        pastry = Node("objectes/pastel.png")
        s = (H / 2.5) / candy.size[1]
        pastry.scale, pastry.pos = (s, s), centre
        render("page03_pastry", W, H, [p["body"], coin, big, ca, cb, cc, pastry, cross], outdir, "menu/fondo3.png", full)
    pages.append(page_2)

    def page_3():
        # page 5: walking home with the ribbon held up
        p = heroine()
        arms(p, "down", "up", False)
        place(p, 0.5, (0.25 * W, 0.2 * H))
        rib = Node("objectes/cinta.png")
        rib.pos = (1.5 * rib.size[0], 0)
        p["rightArmUp"].add(rib)
        render("page05", W, H, [p["body"]], outdir, "menu/fondo5.png", full)
        place(p, 1.0, (700, 300))
        render("page05_close", 1400, 1100, [p["body"]], outdir)
    pages.append(page_3)

    def page_4():
        # page 7: the rooster hops in to where it stops
        p = heroine()
        arms(p, "down", "down", True)
        place(p, H / 2500, (0.4 * W, 0.31 * H))
        rooster = prop("objectes/gallo.png", H / 2, (W - int(W / 5.5), 0.28 * H), anchor=(0.5, 0))
        render("page07", W, H, [p["body"], rooster], outdir, "menu/fondo1.png", full)
    pages.append(page_4)

    def page_5():
        # page 8: zoomed street, shrug pose
        p = heroine()
        arms(p, "down", "down", True)
        place(p, H / 1200, (0.3 * W, 0.1 * H))
        render("page08", W, H, [p["body"]], outdir, "menu/fondo1.png", zoom2c)
    pages.append(page_5)

    def page_6():
        # page 9: head saying no under the plain head, both tilted, rooster at the side
        p = heroine("no")
        arms(p, "down", "down", True)
        place(p, H / 2000, (0.4 * W, 0.2 * H))
        p["head"].rot_x = -2
        p["upperHead"].rot_x = -2
        p["upperHead"].visible = False
        rooster = prop("objectes/gallo.png", H / 1.7, (W, 0.15 * H), anchor=(1, 0))
        render("page09", W, H, [p["body"], rooster], outdir, "menu/fondo1.png", zoom15c)
    pages.append(page_6)

    def page_7():
        # page 13: the mouse alone, zoom 2 on the right half
        mouse = prop("objectes/ratoncito.png", H, (0.5 * W, 0.5 * H))
        render("page13", W, H, [mouse], outdir, "menu/fondo1.png", (2, (0.5, 0.5), (0, 0.5)))
    pages.append(page_7)

    def page_8():
        # page 14: the mouse arrives
        p = heroine()
        arms(p, "down", "down", True)
        place(p, H / 2500, (0.4 * W, 0.31 * H))
        mouse = prop("objectes/ratoncito.png", 0.5 * H, (W - int(W / 5.5), 0.28 * H), anchor=(0.5, 0))
        render("page14", W, H, [p["body"], mouse], outdir, "menu/fondo1.png", full)
    pages.append(page_8)

    def page_9():
        # page 17: the cat proposes
        p = heroine()
        arms(p, "down", "down", True)
        place(p, H / 2500, (0.4 * W, 0.31 * H))
        cat = prop("objectes/gat2.png", H / 2.2, (W - int(W / 5.5), 0.28 * H), anchor=(0.5, 0))
        render("page17", W, H, [p["body"], cat], outdir, "menu/fondo1.png", full)
    pages.append(page_9)

    def page_10():
        # page 19: the yes, raised arms, the sweet cat
        p = heroine()
        arms(p, "up", "up", True)
        place(p, H / 2000, (0.4 * W, 0.2 * H))
        cat = prop("objectes/gat1.png", H / 1.6, (W, 0.15 * H), anchor=(1, 0))
        render("page19", W, H, [p["body"], cat], outdir, "menu/fondo1.png", zoom15c)
    pages.append(page_10)

    def page_11():
        # page 23: frightened face over the plain one; cat behind, mouse arriving
        cat = prop("objectes/gat2.png", H / 2.5, (0.6 * W, 0.25 * H), anchor=(0.5, 0))
        p = heroine("por")
        arms(p, "down", "down", True)
        place(p, H / 2500, (0.6 * W, 0.29 * H))
        mouse = prop("objectes/ratoncito_no.png", H / 2.2, (0.4 * W, 0.24 * H), anchor=(0.5, 0))
        render("page23", W, H, [cat, p["body"], mouse], outdir, "menu/fondo23.png", full)
    pages.append(page_11)

    def page_12():
        # page 25: shrug close-up on the band of the wedding place
        p = heroine()
        arms(p, "down", "down", True)
        place(p, H / 1200, (0.5 * W, 0.1 * H))
        render("page25", W, H, [p["body"]], outdir, "menu/fondo23.png", (2, (0.5, 0.5), (0.3, 0.5)))
    pages.append(page_12)

    def page_13():
        # page 26: where the two meet
        p = heroine()
        arms(p, "down", "down", True)
        place(p, H / 2500, (0.52 * W, 0.29 * H))
        mouse = prop("objectes/ratoncito_normal.png", H / 2.2, (0.48 * W, 0.25 * H), anchor=(0.5, 0))
        render("page26", W, H, [p["body"], mouse], outdir, "menu/fondo23.png", full)
    pages.append(page_13)

    def page_14():
        # page 27: the wedding, upper-right quarter
        p = heroine()
        arms(p, "down", "down", True)
        place(p, H / 800, (0.65 * W, -0.4 * H))
        mouse = prop("objectes/ratoncito_normal.png", 1.5 * H, (0.25 * W, -0.5 * H), anchor=(0.5, 0))
        render("page27", W, H, [p["body"], mouse], outdir, "menu/fondo23.png", (2, (1, 1), (1, 1)))

    pages.append(page_14)

    for page in pages:
        try:
            page()
        except FileNotFoundError as e:
            print("skipped a page, missing", os.path.relpath(e.filename, ASSETS))

if __name__ == "__main__":
    main()
