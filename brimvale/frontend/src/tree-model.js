// Pure tree building for the sidebar: nodes from the file list, sorted, flattened by expansion.

function makeNode(name, path, isDir) {
  return { name, path, isDir, file: null, children: new Map() };
}

/** Builds the tree of a files list; a path a/b/c makes folders a and a/b and the node a/b/c. */
export function buildTree(files) {
  const root = makeNode('', '', true);
  for (const file of files) {
    const parts = file.name.split('/').filter((part) => part !== '');
    let node = root;
    let path = '';
    parts.forEach((part, index) => {
      path = path ? `${path}/${part}` : part;
      const last = index === parts.length - 1;
      let child = node.children.get(part);
      if (!child) {
        child = makeNode(part, path, last ? Boolean(file.isDir) : true);
        node.children.set(part, child);
      }
      if (last) {
        child.file = file;
        child.isDir = Boolean(file.isDir);
      }
      node = child;
    });
  }
  return root;
}

const collator = new Intl.Collator();

/** Children in display order: folders first, then by name in the locale's order. */
export function sortedChildren(node) {
  return [...node.children.values()].sort((a, b) => {
    if (a.isDir !== b.isDir) return a.isDir ? -1 : 1;
    return collator.compare(a.name, b.name);
  });
}

/** The top-level folders of a tree. */
export function topLevelFolders(root) {
  return sortedChildren(root).filter((node) => node.isDir).map((node) => node.path);
}

/** Rows to show, depth first; a folder's children appear when its path is expanded. */
export function flattenTree(root, expanded) {
  const rows = [];
  const walk = (node, depth) => {
    for (const child of sortedChildren(node)) {
      rows.push({ node: child, depth });
      if (child.isDir && expanded.has(child.path)) walk(child, depth + 1);
    }
  };
  walk(root, 0);
  return rows;
}
