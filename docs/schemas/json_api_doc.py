#!/usr/bin/python3
"""Writes docs/json-api.md from the JSON Schemas beside this script: a section
per document, a row per member. The schemas are the documents' definition;
the page is their reading for people.

    json_api_doc.py           write docs/json-api.md
    json_api_doc.py --check   exit 1 when docs/json-api.md differs from them

Standard library only.
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = os.path.join(HERE, "..", "json-api.md")
DOCUMENTS = ("run", "proforma", "sensitivity", "solve", "init", "fields", "model", "error")


def load(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return json.load(f)


class Schemas:
    def __init__(self):
        self.files = {}

    def file(self, name):
        if name not in self.files:
            self.files[name] = load(name)
        return self.files[name]

    def resolve(self, node, home):
        """The node a $ref names (followed to the end), and the file it lies in."""
        while "$ref" in node:
            target, _, pointer = node["$ref"].partition("#")
            home = target or home
            found = self.file(home)
            for part in pointer.strip("/").split("/") if pointer.strip("/") else []:
                found = found[part]
            node = {**found, **{k: v for k, v in node.items() if k != "$ref"}}
        return node, home


def type_text(node, schemas=None, home=None):
    if schemas is not None:
        node, home = schemas.resolve(node, home)
    if "const" in node:
        return "`" + json.dumps(node["const"]) + "`"
    if "enum" in node:
        return "one of " + ", ".join("`" + json.dumps(v) + "`" for v in node["enum"])
    if "anyOf" in node:
        return " or ".join(type_text(option, schemas, home) for option in node["anyOf"])
    kind = node.get("type", "any")
    kinds = kind if isinstance(kind, list) else [kind]
    text = " or ".join("whole number" if k == "integer" else k for k in kinds)
    if "array" in kinds and "minItems" in node and node.get("minItems") == node.get("maxItems"):
        text = f"array of {node['minItems']}"
    return text


def rows(schemas, node, home, path, out):
    node, home = schemas.resolve(node, home)
    kinds = node.get("type")
    kinds = kinds if isinstance(kinds, list) else [kinds]
    if "object" in kinds:
        required = set(node.get("required", ()))
        for key, member in node.get("properties", {}).items():
            member_node, member_home = schemas.resolve(member, home)
            name = f"{path}.{key}" if path else key
            note = "" if key in required else " (not always present)"
            out.append((name, type_text(member_node, schemas, member_home),
                        member_node.get("description", "") + note))
            rows(schemas, member_node, member_home, name, out)
        extra = node.get("additionalProperties")
        if isinstance(extra, dict):
            extra_node, extra_home = schemas.resolve(extra, home)
            name = f"{path}.*" if path else "*"
            out.append((name, type_text(extra_node, schemas, extra_home), extra_node.get("description", "")))
    if "array" in kinds and isinstance(node.get("items"), dict):
        items, items_home = schemas.resolve(node["items"], home)
        name = f"{path}[]"
        if "object" not in (items.get("type") if isinstance(items.get("type"), list) else [items.get("type")]):
            return
        if items.get("description"):
            out.append((name, "object", items["description"]))
        rows(schemas, items, items_home, name, out)


def page():
    schemas = Schemas()
    lines = ["# The JSON documents",
             "",
             "Every JSON document the programs and the server write, as its schema under",
             "[`docs/schemas/`](schemas/) defines it; a test holds the programs' real output to",
             "the schemas, and this page to them (`/usr/bin/python3 docs/schemas/json_api_doc.py`",
             "writes it again). Numbers read back as the same doubles; `null` stands for a",
             "value without a result. A member marked `*` stands for members named otherwise.",
             ""]
    for name in DOCUMENTS:
        file_name = f"{name}.schema.json"
        schema = schemas.file(file_name)
        lines += [f"## {schema['title']}", "", schema["description"], "",
                  f"Schema: [`schemas/{file_name}`](schemas/{file_name}).", ""]
        table = []
        rows(schemas, schema, file_name, "", table)
        if table:
            lines += ["| member | type | meaning |", "| --- | --- | --- |"]
            lines += [f"| `{member}` | {kind} | {meaning} |" for member, kind, meaning in table]
            lines.append("")
    return "\n".join(lines)


def main():
    text = page()
    if sys.argv[1:] == ["--check"]:
        with open(PAGE, encoding="utf-8") as f:
            if f.read() != text:
                print(f"{PAGE} differs from the schemas; run {sys.argv[0]} to write it", file=sys.stderr)
                return 1
        return 0
    with open(PAGE, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
