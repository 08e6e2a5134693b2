// Package csvxl as scripts import it. Its table holds what the package offers so far.
package csvxl
