// The Python package dialog: lists, installs and removes the managed environment's packages
// and rebuilds the environment, one action at a time.
import { call, errorText } from './bridge.js';
import { byId, el, iconButton } from './dom.js';
import { notify } from './notify.js';

const CONTROL_IDS = [
  'python-package-input', 'python-package-install', 'python-package-uninstall',
  'python-package-reinstall', 'python-package-refresh',
];

let busy = false;

/** The dialog's markup, hidden until opened. */
export function buildPackagesModal() {
  const input = el('input', {
    id: 'python-package-input',
    className: 'packages-input',
    attrs: { type: 'text', placeholder: 'Package name (e.g., numpy)', autocomplete: 'off', spellcheck: 'false' },
  });
  return el('div', { id: 'python-packages-modal', className: 'packages-modal' }, [
    el('div', { className: 'packages-card', attrs: { role: 'dialog', 'aria-modal': 'true' } }, [
      el('div', { className: 'packages-header' }, [
        el('span', { className: 'packages-title', text: 'Python Packages (Moxela env)' }),
        iconButton('python-packages-close', 'x-lg', 'Close', '', 'icon-only secondary'),
      ]),
      el('div', { className: 'packages-hint', text: 'Manage the embedded Python environment for .py and gonote.' }),
      el('div', { className: 'packages-controls' }, [
        input,
        iconButton('python-package-install', 'download', 'Install', 'Install', ''),
        iconButton('python-package-uninstall', 'trash', 'Uninstall', 'Uninstall', 'secondary'),
        iconButton('python-package-reinstall', 'arrow-repeat', 'Reinstall Env', 'Reinstall Env', 'secondary'),
        iconButton('python-package-refresh', 'arrow-clockwise', 'Refresh', '', 'icon-only secondary'),
      ]),
      el('div', { id: 'python-packages-status', className: 'packages-status' }),
      el('div', { id: 'python-packages-list', className: 'packages-list' }),
    ]),
  ]);
}

function setStatus(text) {
  byId('python-packages-status').textContent = text;
}

function setBusy(value) {
  busy = value;
  for (const id of CONTROL_IDS) byId(id).disabled = value;
}

function packageInput() {
  return byId('python-package-input');
}

function renderPackages(packages) {
  const list = byId('python-packages-list');
  const names = Object.keys(packages ?? {}).sort((a, b) => a.localeCompare(b));
  if (names.length === 0) {
    list.replaceChildren(el('div', { className: 'python-packages-empty', text: 'No packages found.' }));
    return;
  }
  list.replaceChildren(...names.map((name) => {
    const remove = iconButton('', 'trash', `Uninstall ${name}`, '', 'icon-only secondary');
    remove.classList.add('python-package-remove');
    remove.addEventListener('click', (event) => {
      event.stopPropagation();
      removePackage(name);
    });
    const row = el('div', { className: 'python-package-row', attrs: { 'data-name': name } }, [
      el('span', { className: 'python-package-name', text: name }),
      el('span', { className: 'python-package-version', text: String(packages[name] ?? '') }),
      remove,
    ]);
    row.addEventListener('click', () => {
      packageInput().value = name;
      packageInput().focus();
    });
    return row;
  }));
}

/** Loads the list; skipped while an action runs, unless forced. */
async function loadPackages(force = false) {
  if (busy && !force) return;
  setBusy(true);
  setStatus('Loading packages...');
  try {
    const packages = await call('PipList');
    renderPackages(packages);
    setStatus(`Loaded ${Object.keys(packages ?? {}).length} packages`);
  } catch (err) {
    renderPackages({});
    setStatus('Failed to load packages');
    notify(`Failed to load packages: ${errorText(err)}`, 'error');
  } finally {
    setBusy(false);
  }
}

/** One package action: busy while it runs, then a forced reload of the list on success. */
async function runAction({ start, method, args, done, failure, failedStatus, after }) {
  setBusy(true);
  setStatus(start);
  try {
    await call(method, ...args);
    after?.();
    notify(done);
    await loadPackages(true);
  } catch (err) {
    setStatus(failedStatus);
    notify(`${failure}${errorText(err)}`, 'error');
  } finally {
    setBusy(false);
  }
}

/** The trimmed input, or "" after a warning naming the action ("install", "uninstall"). */
function enteredName(action) {
  const name = packageInput().value.trim();
  if (!name) notify(`Enter a package name to ${action}`, 'warning');
  return name;
}

async function installPackage() {
  if (busy) return;
  const name = enteredName('install');
  if (!name) return;
  await runAction({
    start: `Installing ${name}...`, method: 'PipInstall', args: [name], done: `Installed ${name}`,
    failure: 'Failed to install package: ', failedStatus: 'Install failed',
    after: () => { packageInput().value = ''; },
  });
}

async function removePackage(name) {
  if (busy) return;
  if (!window.confirm(`Uninstall ${name}?`)) return;
  await runAction({
    start: `Uninstalling ${name}...`, method: 'PipUninstall', args: [name], done: `Uninstalled ${name}`,
    failure: 'Failed to uninstall package: ', failedStatus: 'Uninstall failed',
  });
}

async function uninstallFromInput() {
  if (busy) return;
  const name = enteredName('uninstall');
  if (!name) return;
  try {
    await removePackage(name);
  } finally {
    packageInput().value = '';
  }
}

async function reinstallEnvironment() {
  if (busy) return;
  if (!window.confirm('Reinstalling will reset the embedded Python environment. Continue?')) return;
  await runAction({
    start: 'Reinstalling Python environment...', method: 'ReinstallPyEnv', args: [],
    done: 'Python environment reinstalled',
    failure: 'Failed to reinstall Python env: ', failedStatus: 'Reinstall failed',
  });
}

export function openPackageDialog() {
  byId('python-packages-modal').classList.add('active');
  loadPackages();
}

export function closePackageDialog() {
  byId('python-packages-modal').classList.remove('active');
  setStatus('');
}

/** Wires the dialog's controls; the page calls it once after building the layout. */
export function wirePackageDialog() {
  const click = (id, handler) => byId(id).addEventListener('click', handler);
  click('python-packages-close', closePackageDialog);
  click('python-packages-btn', openPackageDialog);
  click('python-package-install', installPackage);
  click('python-package-uninstall', uninstallFromInput);
  click('python-package-reinstall', reinstallEnvironment);
  click('python-package-refresh', () => loadPackages(true));
  packageInput().addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      installPackage();
    }
  });
}
