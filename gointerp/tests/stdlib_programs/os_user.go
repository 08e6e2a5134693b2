package main

import (
	"errors"
	"fmt"
	"os"
	"os/user"
	"strconv"
)

func main() {
	u, err := user.Current()
	fmt.Println(err, u.Uid == strconv.Itoa(os.Getuid()), u.Username != "", u.HomeDir != "")
	root, err := user.Lookup("root")
	fmt.Println(root.Uid, root.Gid, root.Username, root.HomeDir, err)
	byID, err := user.LookupId("0")
	fmt.Println(byID.Username, err)
	g, err := user.LookupGroup("root")
	fmt.Println(g.Gid, g.Name, err)
	g, err = user.LookupGroupId("0")
	fmt.Println(g.Gid, g.Name, err)
	ids, err := root.GroupIds()
	fmt.Println(len(ids) > 0, ids[0], err)
	_, err = user.Lookup("no-such-user-xyz")
	var ue user.UnknownUserError
	fmt.Println(err, errors.As(err, &ue))
	_, err = user.LookupId("999999")
	fmt.Println(err)
	_, err = user.LookupId("abc")
	fmt.Println(err)
	_, err = user.LookupGroup("no-such-group-xyz")
	fmt.Println(err)
	_, err = user.LookupGroupId("999999")
	fmt.Println(err)
}
