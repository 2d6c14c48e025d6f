"""Minimal XML writer: attributes keep their order, files are GBK with a GB2312 declaration."""


def esc(s):
    return (str(s).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


class E:
    def __init__(self, tag, attrs=None, children=None, text=None):
        self.tag = tag
        self.attrs = list(attrs.items()) if isinstance(attrs, dict) else list(attrs or [])
        self.children = list(children or [])
        self.text = text

    def add(self, child):
        self.children.append(child)
        return child

    def render(self, indent=0, out=None):
        out = [] if out is None else out
        pad = "  " * indent
        attrs = "".join(f' {k}="{esc(v)}"' for k, v in self.attrs)
        if self.children:
            out.append(f"{pad}<{self.tag}{attrs}>")
            for c in self.children:
                c.render(indent + 1, out)
            out.append(f"{pad}</{self.tag}>")
        elif self.text is not None and self.text != "":
            out.append(f"{pad}<{self.tag}{attrs}>{esc(self.text)}</{self.tag}>")
        else:
            out.append(f"{pad}<{self.tag}{attrs} />")
        return out


def document(tops, comment=None):
    lines = ['<?xml version="1.0" encoding="GB2312"?>']
    if comment:
        lines.append(f"<!-- {comment} -->")
    for t in tops:
        t.render(0, lines)
    return ("\r\n".join(lines) + "\r\n").encode("gbk")
