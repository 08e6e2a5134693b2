// Go completion in the main editor; the provider over the symbol list plugs in here.

export function registerGoCompletion() {}
